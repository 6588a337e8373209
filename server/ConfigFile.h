#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// One `key = value` line of the server's configuration file.
struct ConfigSetting {
    std::string key;
    std::string value;
    int line = 0;
};

// The settings of a configuration file's text: `key = value` lines, blank lines and lines whose
// first character other than blanks is '#'. Keys are option names without the leading "--";
// a key given twice, a line without '=' or without key or value is refused, with `error` as
// "line N: reason".
std::optional<std::vector<ConfigSetting>> ParseConfig(std::string_view text, std::string& error);

// ParseConfig of a file; `error` starts with the file's name.
std::optional<std::vector<ConfigSetting>> ReadConfigFile(const std::filesystem::path& file,
                                                         std::string& error);

}  // namespace server
