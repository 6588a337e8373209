/*
 * Turns configuration text into an ordered list of settings and stops at the first line it cannot
 * accept. ReadConfigFile loads the whole file and hands it to ParseConfig, which cuts it into
 * lines, skips blanks and remarks and passes the rest to ParseLine. The error string is written
 * only on failure, and it grows on the way up: the line number comes from the parser, the file
 * name from the reader.
 */
#include "ConfigFile.h"

#include <fstream>
#include <set>
#include <sstream>

namespace server {

namespace {

// '\r' counts as a blank, so text with Windows line ends gives the same settings.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The setting on one line that is no comment; none with `error` saying why it is not one.
std::optional<ConfigSetting> ParseLine(std::string_view line, int number, std::string& error) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        error = "line " + std::to_string(number) + ": not a setting (key = value)";
        return std::nullopt;
    }
    // Only the first '=' divides the line: "a = b=c" gives the key "a" and the value "b=c".
    ConfigSetting setting{std::string(Trim(line.substr(0, equals))),
                          std::string(Trim(line.substr(equals + 1))), number};
    // The empty test comes first because front() needs at least one character.
    if (setting.key.empty() || setting.key.find_first_of(" \t") != std::string::npos ||
        setting.key.front() == '-') {
        error =
            "line " + std::to_string(number) + ": \"" + setting.key + "\" is not a setting name";
        return std::nullopt;
    }
    if (setting.value.empty()) {
        error = "line " + std::to_string(number) + ": " + setting.key + " has no value";
        return std::nullopt;
    }
    return setting;
}

}  // namespace

std::optional<std::vector<ConfigSetting>> ParseConfig(std::string_view text, std::string& error) {
    std::vector<ConfigSetting> settings;
    std::set<std::string> seen;
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before the skip, so blank lines and remarks keep the numbers in step with an
        // editor.
        ++number;
        if (line.empty() || line.front() == '#')
            continue;
        auto setting = ParseLine(line, number, error);
        if (!setting)
            return std::nullopt;
        // Keys are compared exactly, so "port" and "Port" are two different settings here.
        if (!seen.insert(setting->key).second) {
            error = "line " + std::to_string(number) + ": " + setting->key + " is set twice";
            return std::nullopt;
        }
        settings.push_back(std::move(*setting));
    }
    return settings;
}

std::optional<std::vector<ConfigSetting>> ReadConfigFile(const std::filesystem::path& file,
                                                         std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The text may be a temporary, since every setting copies its key and value out of it.
    auto settings = ParseConfig(text.str(), error);
    if (!settings)
        error = file.string() + " " + error;
    return settings;
}

}  // namespace server
