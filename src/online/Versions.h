#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace online {

// The three numbers of a version text ("1.10.0"). They compare as numbers, major first, so
// 1.10.0 is above 1.9.5.
struct VersionNumber {
    int Major = 0;
    int Minor = 0;
    int Patch = 0;
    auto operator<=>(const VersionNumber&) const = default;
};

// The numbers of a version text; none, with an error line, when it has not exactly three parts
// separated by "." ("Invalid Version length") or a part is not a whole decimal number ("Failed
// to parse version: " + the part).
std::optional<VersionNumber> ParseVersion(std::string_view version);

// The accepted versions as the database keeps them under "meta/versions".
struct Versions {
    static constexpr const char* MULTIPLAYER = "multiplayer";
    static constexpr const char* AVAILABLE = "available";

    // The lowest app version allowed online, and the newest published one.
    std::string Multiplayer;
    std::string Available;

    bool operator==(const Versions&) const = default;
    std::string ToString() const;

    // The record of a database value; none, with the error lines, when the value is null, a
    // child is missing or either version is not a version text ("Invalid data ?" last).
    static std::optional<Versions> FromValue(const nlohmann::json& value);
};

}  // namespace online
