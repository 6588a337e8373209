/*
 * Creates folders and files for the owning user alone, and keeps one-line secrets that are
 * generated on first use and read back from disk afterwards.
 */
#include "store/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace server::store {

namespace fs = std::filesystem;

void MakePrivateFolder(const fs::path& folder) {
    if (folder.empty() || fs::exists(folder))
        return;
    // Parents come first because create_directory makes one level: for a/b with neither present, a
    // is made, then b. An existing folder or an empty path ends the recursion.
    MakePrivateFolder(folder.parent_path());
    std::error_code ec;
    if (fs::create_directory(folder, ec))
        fs::permissions(folder, fs::perms::owner_all, ec);
}

void MakePrivateFile(const fs::path& file) {
    // Without O_TRUNC existing content stays; the mode here applies only to a new file, hence the
    // fchmod.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;  // whoever opens it next reports the reason
    ::fchmod(fd, 0600);
    ::close(fd);
}

std::string ReadOrCreateSecret(const fs::path& file, std::string (*make)()) {
    // O_EXCL lets one caller create the secret; for others EEXIST leads to the read below.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        std::string text = make() + "\n";
        bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        written = ::fsync(fd) == 0 && written;
        ::close(fd);
        if (!written)
            throw std::runtime_error("cannot write " + file.string());
    } else if (errno != EEXIST) {
        throw std::runtime_error("cannot create " + file.string() + ": " + std::strerror(errno));
    }
    std::ifstream in(file);
    std::string text;
    if (!std::getline(in, text))
        throw std::runtime_error("cannot read " + file.string());
    MakePrivateFile(file);
    return text;
}

}  // namespace server::store
