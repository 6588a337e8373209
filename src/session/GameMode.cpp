#include "session/GameMode.h"

#include <system_error>

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/platform/Lifecycle.h"
#include "settings/PlayerPrefKeys.h"

namespace session {

using settings::SessionPrefKeys;

GameMode::GameMode() {
    services_.FillDefaults();
    SubscribeLogin();
}

GameMode::~GameMode() = default;

void GameMode::SetServices(SessionServices services) {
    services_ = std::move(services);
    services_.FillDefaults();
    SubscribeLogin();
}

void GameMode::SubscribeLogin() {
    // A later successful login starts the friend refresh when the menu is already shown.
    loginForFriends_ = services_.account->OnLogin().Subscribe([this](bool success) {
        if (success && InMainMenu())
            services_.friends->StartUpdate();
    });
}

void GameMode::Start() {
    auto& prefs = engine::PreferenceStore::Get();
    tokenAnimationActive = prefs.GetInt(SessionPrefKeys::ANIMATION_ACTIVE, 1) == 1;
    AIDifficulty = prefs.GetInt(SessionPrefKeys::DIFFICULTY, 1);
    if (!GameControl) {
        GameController* controller = Object().GetComponent<GameController>();
        if (!controller)
            controller = GameController::Instance();
        if (controller)
            GameControl = controller->Handle<GameController>();
    }
    // The turn timer and the online opponent's leave notice join here with the match session.
    engine::Lifecycle::SetSleepTimeout(engine::SleepTimeout::NeverSleep);

    focus_ = engine::Lifecycle::FocusChanged.Subscribe([](bool focused) {
        engine::Log::Info(std::string("ApplicationFocusChanged: ") + (focused ? "True" : "False"));
        // While a match exists the turn timer pauses and resumes with the focus.
    });
    quit_ = engine::Lifecycle::Quitting.Subscribe([this] { SaveGameState(); });
}

void GameMode::Update(float dt) {
    if (PlayFabLoginTime >= 0.0f)
        PlayFabLoginTime += dt;
}

void GameMode::LoadingScene(bool FirstTime, States /*OldState*/, States NewState) {
    if (!FirstTime)
        return;
    switch (NewState) {
        case States::LoadingScreen:
            LoadingLoadingScreen();
            break;
        case States::MainMenu:
            LoadingMainMenu();
            break;
        case States::Game:
            LoadingGame();
            break;
        case States::Result:
            LoadingResult();
            break;
        default:
            break;
    }
}

void GameMode::UpdateScene(bool FirstTime, States State) {
    switch (State) {
        case States::None:
            UpdateNone(FirstTime);
            break;
        case States::LoadingScreen:
            UpdateLoadingScreen(FirstTime);
            break;
        case States::MainMenu:
            UpdateMainMenu(FirstTime);
            break;
        case States::Game:
            UpdateGame(FirstTime);
            break;
        case States::Result:
            UpdateResult(FirstTime);
            break;
        default:
            break;
    }
}

void GameMode::LoadingLoadingScreen() {
    if (GameControl)
        GameControl->LoadSceneAndComplete(settings::Storage::Instance().LoadingScene);
}

void GameMode::LoadingMainMenu() {
    if (GameControl)
        GameControl->TransitionSceneAndComplete(settings::Storage::Instance().MainMenuScene, true,
                                                false);
}

void GameMode::LoadingGame() {
    if (GameControl)
        GameControl->TransitionSceneAndComplete(settings::Storage::Instance().GameScene, true,
                                                false);
}

void GameMode::LoadingResult() {
    ResultScreenLink::Owner = Handle<GameMode>();
    if (GameControl)
        GameControl->TransitionSceneAndComplete(settings::Storage::Instance().ResultScene, true,
                                                true);
}

void GameMode::UpdateNone(bool firstTime) {
    if (!firstTime)
        return;
    engine::Log::Info("First Hook - pre init");
    saveGamePath = persistentDataPath_.string() + "/gamesave.save";
    std::error_code ec;
    if (std::filesystem::exists(saveGamePath, ec))
        LoadGameFromFile();
    if (GameControl)
        GameControl->LoadState(States::LoadingScreen);
}

void GameMode::UpdateLoadingScreen(bool firstTime) {
    if (firstTime)
        StartRoutine(StartupSequence());
}

bool GameMode::InMainMenu() const {
    const GameController* controller = GameControl.Get();
    return controller && controller->ActiveState() == States::MainMenu &&
           controller->PendingState() == States::None;
}

GameSetup GameMode::CurrentSetup() const {
    return SdkManager::GetGameSetUp(IsTimeoutBot, IsMultiplayer, IsFriendMatch);
}

void GameMode::LoadGameFromFile() {
    // Reading the record into LastGame comes with the saved-game code.
}

void GameMode::SaveGameState() {
    // Writing the running match comes with the saved-game code; there is nothing to save
    // without a match.
}

}  // namespace session
