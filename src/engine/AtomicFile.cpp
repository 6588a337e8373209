/*
 * Replaces files in one step, reads them whole and moves damaged ones out of the way. Failures are
 * returned as false or an empty optional, not thrown by the file calls.
 */
#include "engine/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/Log.h"

namespace engine {

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view content) {
    std::error_code ec;
    // A bare file name has no parent to create. An error here is ignored because the open below
    // then fails and reports it.
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    // In the target's own directory, so the rename stays within one file system. A leftover from
    // an earlier crash is truncated and reused.
    std::filesystem::path temp = target;
    temp += ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::Error("Cannot write " + temp.string() + ": " + std::strerror(errno));
        return false;
    }
    const char* data = content.data();
    std::size_t left = content.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            // Interrupted by a signal before anything was written: try again.
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        // write may take only part of the data, so the loop goes on from where it stopped.
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename makes it visible under the target's name.
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        Log::Error("Cannot write " + target.string() + ": " + std::strerror(errno));
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // An empty file is not an error and yields an empty string.
    if (in.bad())
        return std::nullopt;
    return buffer.str();
}

std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& file) {
    // Takes the first free number, so earlier damaged copies survive; gives up after 999.
    for (int n = 1; n < 1000; ++n) {
        std::filesystem::path aside = file;
        aside += ".damaged-" + std::to_string(n);
        std::error_code ec;
        if (std::filesystem::exists(aside, ec))
            continue;
        std::filesystem::rename(file, aside, ec);
        if (ec)
            return std::nullopt;
        return aside;
    }
    return std::nullopt;
}

}  // namespace engine
