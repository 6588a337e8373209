/*
 * Checks version texts and reads the pair of them kept in the database. FromValue first makes sure
 * of an object with both children, then takes them as strings and runs each through ParseVersion,
 * which splits at the dots and converts part by part. Failures are logged and come back as none,
 * so a Versions from here holds two texts that parse.
 */
#include "online/Versions.h"

#include <charconv>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Log.h"

namespace online {
namespace {

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        // For the last part end is npos, and substr clips the huge count to the rest of the text.
        // "1..2" gives three parts with an empty one in the middle, and an empty text gives one
        // empty part.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Digits only: a sign, blanks or a fraction make the stored text something else than a version.
std::optional<int> ParsePart(std::string_view part) {
    int value = 0;
    const char* end = part.data() + part.size();
    // from_chars would accept a leading minus, so the first character is tested separately.
    if (part.empty() || part.front() < '0' || part.front() > '9')
        return std::nullopt;
    auto [at, error] = std::from_chars(part.data(), end, value);
    // Catches a number too large for int as well as trailing characters, as in "1a".
    if (error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

std::optional<std::string> TextChild(const nlohmann::json& value, const char* name) {
    auto child = value.find(name);
    if (child == value.end() || !child->is_string())
        return std::nullopt;
    return child->get<std::string>();
}

}  // namespace

std::optional<VersionNumber> ParseVersion(std::string_view version) {
    const std::vector<std::string_view> parts = Split(version, '.');
    if (parts.size() != 3) {
        engine::Log::Error("Invalid Version length");
        return std::nullopt;
    }
    int numbers[3] = {};
    bool ok = true;
    // Goes on after a bad part so that each gets its own error line: "1.x.y" logs two.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (auto number = ParsePart(parts[i])) {
            numbers[i] = *number;
        } else {
            engine::Log::Error("Failed to parse version: " + std::string(parts[i]));
            ok = false;
        }
    }
    if (!ok)
        return std::nullopt;
    return VersionNumber{numbers[0], numbers[1], numbers[2]};
}

std::string Versions::ToString() const {
    return "MultiplayerVersion: " + Multiplayer + "\nAvailableVersion: " + Available;
}

std::optional<Versions> Versions::FromValue(const nlohmann::json& value) {
    // Null is tested before the object check, which it would also fail, to get its own message.
    if (value.is_null()) {
        engine::Log::Error("record is null");
        engine::Log::Error("Invalid data ?");
        return std::nullopt;
    }
    if (!value.is_object() || !value.contains(MULTIPLAYER) || !value.contains(AVAILABLE)) {
        engine::Log::Error("some path's are missing");
        engine::Log::Error("Invalid data ?");
        return std::nullopt;
    }
    auto multiplayer = TextChild(value, MULTIPLAYER);
    auto available = TextChild(value, AVAILABLE);
    // A stored text that is no version must not open or close online play by accident.
    if (!multiplayer || !available || !ParseVersion(*multiplayer) || !ParseVersion(*available)) {
        engine::Log::Error("Invalid data ?");
        return std::nullopt;
    }
    // The parsed numbers served only as a check; the texts are kept as stored.
    return Versions{*multiplayer, *available};
}

}  // namespace online
