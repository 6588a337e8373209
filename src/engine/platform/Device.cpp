/*
 * Gives the program a lasting device id, a description of the machine and the user's language. The
 * id lives in id_ and is made on first need by either Id or LoadId; LoadId also ties it to a file.
 * Model and OperatingSystem ask the system anew on each call, and Language prefers a stored
 * override to the environment. LoadId should run before the first Id, because a valid stored id
 * replaces one already handed out.
 */
#include "engine/platform/Device.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <random>

#include "engine/AtomicFile.h"
#include "engine/Log.h"

namespace engine {
namespace {

constexpr std::size_t kIdLength = 32;

std::string NewId() {
    std::random_device random;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string id;
    for (std::size_t i = 0; i < kIdLength; ++i)
        id += "0123456789abcdef"[digit(random)];
    return id;
}

// Upper-case digits fail too, since NewId writes only lower-case ones.
bool ValidId(std::string_view id) {
    return id.size() == kIdLength && std::all_of(id.begin(), id.end(), [](char c) {
               return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f');
           });
}

// The id file ends in a newline, which would make 33 characters and fail ValidId if it stayed.
std::string TrimLine(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

}  // namespace

Device& Device::Get() {
    static Device instance;
    return instance;
}

void Device::LoadId(const std::filesystem::path& dataDirectory) {
    if (dataDirectory.empty())
        return;
    const auto file = dataDirectory / "device_id";
    if (auto stored = ReadWholeFile(file)) {
        std::string id = TrimLine(*stored);
        if (ValidId(id)) {
            id_ = id;
            return;
        }
        Log::Warning("Device id file is damaged, making a new id");
        KeepAside(file);
    }
    // An id that Id has already handed out is kept and written, so callers who hold it still match
    // the file.
    if (id_.empty())
        id_ = NewId();
    WriteFileAtomically(file, id_ + "\n");
}

const std::string& Device::Id() {
    if (id_.empty())
        id_ = NewId();
    return id_;
}

std::string Device::Model() const {
    if (auto product = ReadWholeFile("/sys/devices/virtual/dmi/id/product_name")) {
        std::string name = TrimLine(*product);
        // Some boards carry this filler text instead of a name; it and a blank name fall through
        // to the architecture.
        if (!name.empty() && name != "To be filled by O.E.M.")
            return name;
    }
    utsname info{};
    if (::uname(&info) == 0)
        return info.machine;
    return "Unknown";
}

std::string Device::OperatingSystem() const {
    utsname info{};
    if (::uname(&info) != 0)
        return "Unknown";
    return std::string(info.sysname) + " " + info.release;
}

std::optional<std::string> Device::LanguageCode(std::string_view locale) {
    if (locale.size() < 2)
        return std::nullopt;
    const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    // "C" was too short above. "POSIX" passes here but stops at its third character, "S", as would
    // any three-letter code.
    if (!letter(locale[0]) || !letter(locale[1]))
        return std::nullopt;
    // Only a two-letter language may stand alone or before a region or encoding.
    if (locale.size() > 2 && locale[2] != '_' && locale[2] != '-' && locale[2] != '.' &&
        locale[2] != '@') {
        return std::nullopt;
    }
    std::string code;
    for (char c : locale.substr(0, 2))
        code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return code;
}

void Device::SetLanguageOverride(std::string_view code) {
    if (auto parsed = LanguageCode(code)) {
        languageOverride_ = *parsed;
    } else {
        Log::Warning("Ignoring unknown language code: " + std::string(code));
    }
}

std::string Device::Language() const {
    if (languageOverride_)
        return *languageOverride_;
    // The first variable that is set decides, as for every other program.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0')
            continue;
        // The search ends at the first non-empty variable even when it names no language: LC_ALL=C
        // gives "EN" whatever LANG says.
        return LanguageCode(value).value_or("EN");
    }
    return "EN";
}

}  // namespace engine
