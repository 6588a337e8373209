#pragma once

#include <optional>
#include <string>

#include "promo/RecGamesDownloader.h"
#include "promo/RecommendedGames.h"

namespace promo {

// Sprite paths of downloaded pictures start with this; the folder is mounted there.
inline constexpr const char* kDownloadedSprites = "RecGamesDownloads/";
// The shipped default: its app information and its icons.
inline constexpr const char* kDefaultAppsInfo = "DefaultRecApps/default_rec_apps_config";
inline constexpr const char* kDefaultIcons = "DefaultRecApps/Icons/";

struct RecGamesChoiceInput {
    RecGamesFolders folders;
    std::string language;
    std::string fallbackLanguage;
    std::string localVersion;  // the stored "localRecGamesVersion"
};

// The downloaded configuration when it has a valid app, else the shipped default when that has
// one, else none.
std::optional<RecommendedGames> ChooseRecGames(const RecGamesChoiceInput& input);

}  // namespace promo
