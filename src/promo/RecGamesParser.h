#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "promo/RecommendedGames.h"

namespace promo {

// What a parse reads the app information with.
struct RecGamesSource {
    std::string language;          // "de"; the texts' first choice
    std::string fallbackLanguage;  // "en"
    RecommendedGames::versionTypeRecGames versionType =
        RecommendedGames::versionTypeRecGames::DEFAULT_REC_GAMES;
    std::string version;
    // The sprite path of a picture file named in the file; empty (and logged by it) when the
    // picture is not there.
    std::function<std::string(const std::string& fileName)> picture;
};

// The configuration the app information describes. Wrong types count as missing; the rating
// texts keep their defaults unless given in `language` (they have no fallback).
RecommendedGames ParseRecGames(const nlohmann::json& info, const RecGamesSource& source);

// The texts' code of a device language ("DE" -> "de"); every language without texts is "en".
std::string RecGamesLanguage(std::string_view deviceLanguage);

}  // namespace promo
