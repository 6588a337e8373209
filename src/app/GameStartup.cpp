#include "app/GameStartup.h"

#include <memory>

#include "ai/MoveChoice.h"
#include "app/AutoPlay.h"
#include "app/BackendServices.h"
#include "app/ScreenLinks.h"
#include "app/SessionAdapters.h"
#include "engine/Runtime.h"
#include "engine/net/Net.h"
#include "engine/platform/Device.h"
#include "engine/scene/SceneObject.h"
#include "online/OnlineService.h"
#include "online/VersionHelper.h"
#include "promo/RecGamesSetup.h"
#include "session/BoardObjects.h"
#include "session/GameController.h"
#include "session/GameMode.h"
#include "session/Tag.h"
#include "settings/Storage.h"
#include "ui/UiComponents.h"
#include "ui/localization/LocalizationService.h"
#include "ui/popups/PopupManager.h"
#include "ui/screens/LiveOnlineFeed.h"
#include "ui/screens/OnlineServiceGate.h"
#include "ui/screens/ScreenParts.h"

namespace app {
namespace {

// The session's texts come from the localization service once its object has started.
class LocalizedTexts : public session::Localization {
  public:
    std::string GetLocalizedValue(const std::string& key) const override {
        const ui::LocalizationService* service = ui::LocalizationService::Instance();
        return service ? service->GetLocalizedValue(key) : key;
    }
};

// The session's popups open through the popup manager.
class UiPopups : public session::SessionPopups {
  public:
    void ShowNewPlayerBoarding(session::GameMode&) override {
        if (ui::PopupManager* popups = ui::PopupManager::Instance())
            popups->ShowPopup("NewPlayerBoarding");
    }
};

// The screens' online state: the login, the backend's answer to the ping and the version gate.
std::unique_ptr<ui::OnlineFeed> MakeOnlineFeed(session::GameMode& mode) {
    ui::LiveOnlineFeed::Sources sources;
    sources.gate = std::make_unique<ui::OnlineServiceGate>();
    sources.loggedIn = [] {
        session::SessionServices* services = ui::Services();
        return services && services->account->IsLoggedIn();
    };
    sources.onLogin = &mode.Services().account->OnLogin();
    sources.ping = [](std::function<void(bool)> done) {
        engine::Net::Get().StartPing(std::move(done));
    };
    return std::make_unique<ui::LiveOnlineFeed>(std::move(sources));
}

}  // namespace

void StartGame(engine::Runtime& runtime, const Options& options, BackendServices& backend) {
    // The texts follow the device language unless the player chose one on the command line.
    if (!options.lang.empty())
        engine::Device::Get().SetLanguageOverride(options.lang);
    settings::Storage::Load(options.assetsDir);
    ui::RegisterUiComponents();
    session::RegisterBoardComponents();
    promo::StartRecGames(options.dataDir, backend.ServerUrl());

    // The scene controller and the match controller live for the whole run; the flow starts at
    // state None on the first frame.
    auto root = std::make_unique<engine::SceneObject>("GameController");
    root->SetTag(session::Tag::GAME_CONTROLLER);
    engine::SceneObject& object = runtime.Scenes().Persistent().AddRoot(std::move(root));
    auto& controller = object.AddComponent<session::GameController>();
    auto& mode = object.AddComponent<session::GameMode>();
    object.AddComponent<online::OnlineService>();
    object.AddComponent<ScreenLinks>();
    session::SessionServices services;
    services.texts = std::make_unique<LocalizedTexts>();
    services.board = MakeBoardViewPort();
    services.matchPopups = MakeMatchPopups();
    services.sound = MakeSoundService();
    services.popups = std::make_unique<UiPopups>();
    services.version = std::make_unique<online::VersionHelper>();
    backend.Plug(object, services);
    mode.SetServices(std::move(services));
    ui::ScreenFeeds::Instance().SetOnline(MakeOnlineFeed(mode));
    mode.SetPersistentDataPath(options.dataDir);
    if (options.seed)
        mode.SetRandomSource(ai::MakeRandomSource(*options.seed));
    if (options.autoplay.enabled || options.headless)
        object.AddComponent<AutoPlayer>(options.autoplay, options.headless);
    controller.GameLogic = mode.Handle<session::GameMode>();
    mode.GameControl = controller.Handle<session::GameController>();
}

}  // namespace app
