/*
 * Turns a kept match record into text or into a file in the player's own folder. ExportRecord
 * reads the whole record first, then prepares the folder, builds a name from the first parsed game
 * and tries numbered variants until one can be newly created. Unreadable records, unusable folders
 * and exhausted names come back as empty results, so callers have to test what they get.
 */
#include "ui/screens/RecordExport.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <system_error>
#include <variant>

#include "engine/Log.h"
#include "records/Pdn.h"

namespace ui {
namespace {

// The limit applies to each tag, so a name of date and two players has at most 3 * 40 + 2 = 122
// characters, and 131 with "-1000.pdn".
constexpr std::size_t kMaxNamePart = 40;
constexpr int kMaxCopies = 1000;

// An unset variable and an empty one both give an empty path.
std::filesystem::path FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

// The first game's date and players, for the copy's name.
std::string NameOf(const std::string& text) {
    const auto games = records::ParsePdn(text);
    const auto* list = std::get_if<std::vector<records::PdnGame>>(&games);
    if (!list || list->empty())
        return "game";
    const records::PdnGame& game = list->front();
    return SafeFileName(game.Tag("Date")) + "_" + SafeFileName(game.Tag("White")) + "-" +
           SafeFileName(game.Tag("Black"));
}

// A new file, readable by its owner only from the start; false when the name is taken.
bool WritePrivate(const std::filesystem::path& path, const std::string& text) {
    // O_EXCL makes the open fail when the name exists, so an earlier copy is never overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < text.size()) {
        // A write may take fewer bytes than asked, so each round continues after those already
        // written.
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    // The close comes first in the condition, so the descriptor is released even after a short
    // write; a copy that is incomplete is then removed.
    const bool ok = ::close(fd) == 0 && written == text.size();
    if (!ok)
        std::filesystem::remove(path);
    return ok;
}

}  // namespace

std::filesystem::path GamesFolder() {
    std::filesystem::path documents = FromEnvironment("XDG_DOCUMENTS_DIR");
    const std::filesystem::path home = FromEnvironment("HOME");
    // A relative documents path would depend on the working directory, so it is treated like a
    // missing one.
    if (documents.empty() || !documents.is_absolute()) {
        if (home.empty())
            return {};
        std::error_code error;
        documents =
            std::filesystem::is_directory(home / "Documents", error) ? home / "Documents" : home;
    }
    return documents / "checkers-games";
}

std::string SafeFileName(std::string_view text) {
    std::string name;
    // The cut counts bytes, and a UTF-8 letter of two bytes becomes "__". Dots are replaced too:
    // "2026.12.24" becomes "2026_12_24".
    for (const char c : text.substr(0, kMaxNamePart)) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_';
        name += safe ? c : '_';
    }
    return name;
}

std::optional<std::string> ReadRecordText(const std::filesystem::path& record) {
    std::ifstream file(record, std::ios::binary);
    std::ostringstream text;
    // Streaming a buffer that yields no characters sets the fail bit, so an empty record also
    // gives no text.
    if (!file || !(text << file.rdbuf()))
        return std::nullopt;
    return text.str();
}

std::optional<std::filesystem::path> ExportRecord(const std::filesystem::path& record,
                                                  const std::filesystem::path& folder) {
    const auto text = ReadRecordText(record);
    std::error_code error;
    if (!text || folder.empty())
        return std::nullopt;
    // A folder the player made himself keeps its rights.
    if (std::filesystem::create_directories(folder, error))
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
    // create_directories also returns false for a folder that already exists, so this check is
    // what detects a failed creation or a plain file at that path.
    if (!std::filesystem::is_directory(folder, error))
        return std::nullopt;
    const std::string stem = NameOf(*text);
    for (int n = 1; n <= kMaxCopies; ++n) {
        const auto path = folder / (stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".pdn");
        // The exists test only skips known names. If another program takes the name in between,
        // WritePrivate fails and the next number is tried.
        if (!std::filesystem::exists(path, error) && WritePrivate(path, *text))
            return path;
    }
    engine::Log::Warning("[RecordExport] Failed to write a copy of " + record.filename().string());
    return std::nullopt;
}

}  // namespace ui
