/*
 * Fills the shared settings for this run, then hands parts of them to the resource mounts, the
 * platform's link schemes and the component registry.
 */
#include "promo/RecGamesSetup.h"

#include "engine/Resources.h"
#include "engine/platform/PlatformServices.h"
#include "engine/scene/ComponentRegistry.h"
#include "promo/RecAppPanel.h"
#include "promo/RecGamesChoice.h"
#include "promo/RecGamesDownloader.h"
#include "promo/RecGamesPanel.h"
#include "promo/RecGamesSettings.h"

namespace promo {

void StartRecGames(const std::filesystem::path& dataDir, const std::string& serverUrl) {
    RecGamesSettings& settings = RecGamesSettings::Instance();
    // Comes first, as the scheme check below reads what the file gave.
    settings.Load();
    std::string server = serverUrl;
    // The slash is added back once below, so "host//" and "host" both end as "host/assets/".
    while (!server.empty() && server.back() == '/')
        server.pop_back();
    settings.baseServerAddress = server.empty() ? "" : server + "/assets/";
    settings.localFolder = dataDir / "RecGames";
    // Built from localFolder, which must be set by now.
    engine::Resources::Get().Mount(kDownloadedSprites,
                                   RecGamesFolders{settings.localFolder}.Assets());
    if (!settings.storeScheme.empty())
        engine::PlatformServices::Get().AllowScheme(settings.storeScheme);
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<RecGamesPanel>("RecGamesPanel");
    registry.Register<RecAppPanel>("RecAppPanel");
}

}  // namespace promo
