/*
 * Connects the screen state machine with the work of the single screens and with the services and
 * system events around them. For a pending state LoadingScene starts the scene load once, through
 * the GameController; for the active state UpdateScene runs that screen's handler each frame with
 * a first-time flag. The first frame of the run, in state None, reads the saved game and requests
 * the loading screen, whose handler starts the start-up routine. Subscriptions are held as
 * members, and those to services have to be made anew when the services are exchanged.
 */
#include "session/GameMode.h"
#include "session/Token.h"
#include "session/TokenSlot.h"

#include <system_error>

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/platform/Lifecycle.h"
#include "session/RoundTimer.h"
#include "session/SaveGameFile.h"
#include "settings/PlayerPrefKeys.h"

namespace session {

using settings::SessionPrefKeys;

GameMode::GameMode() {
    // Has to come before SubscribeLogin, which uses the match and account services without a null
    // check.
    services_.FillDefaults();
    SubscribeLogin();
}

// The two static members would otherwise keep pointing at game objects after the match controller
// is gone.
GameMode::~GameMode() {
    Token::selectable = nullptr;
    TokenSlot::isTarget = nullptr;
    // The search must not outlive what its answer would reach.
    CancelSearch();
}

void GameMode::SetServices(SessionServices services) {
    services_ = std::move(services);
    services_.FillDefaults();
    // The subscriptions made so far belong to the former services; assigning new ones to the same
    // members replaces them.
    SubscribeLogin();
}

void GameMode::SubscribeLogin() {
    playerLeft_ = services_.match->OnPlayerLeft().Subscribe(
        [this](rules::Players leaver) { OnPlayerLeft(leaver); });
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
    // Prefers a link already set, then the controller on the same object, then the global
    // instance; with none of them the loading hooks do nothing.
    if (!GameControl) {
        GameController* controller = Object().GetComponent<GameController>();
        if (!controller)
            controller = GameController::Instance();
        if (controller)
            GameControl = controller->Handle<GameController>();
    }
    // Created only once, so a second Start neither replaces a timer in use nor subscribes to it
    // twice.
    if (!Timer) {
        Timer = std::make_shared<RoundTimer>(Object());
        timerChange_ = Timer->OnChange.Subscribe([this](TimerStates s) { TimerOnChange(s); });
        timerTime_ = Timer->OnTimeChange.Subscribe(
            [this](std::optional<float> progress) { TimerOnOnTimeChange(progress); });
    }
    engine::Lifecycle::SetSleepTimeout(engine::SleepTimeout::NeverSleep);

    focus_ = engine::Lifecycle::FocusChanged.Subscribe([this](bool focused) {
        engine::Log::Info(std::string("ApplicationFocusChanged: ") + (focused ? "True" : "False"));
        // The turn timer of a running match holds while the game is in the background.
        if (!GameInstance || !Timer || !Timer->Active)
            return;
        if (focused && Timer->Paused)
            Timer->Unpause();
        else if (!focused && !Timer->Paused)
            Timer->Pause();
    });
    // The progress of a match is written when the app quits, whichever screen is shown.
    quit_ = engine::Lifecycle::Quitting.Subscribe([this] { SaveGameState(); });
}

void GameMode::Update(float dt) {
    // Negative means no login is being timed; from zero on the seconds add up.
    if (PlayFabLoginTime >= 0.0f)
        PlayFabLoginTime += dt;
}

void GameMode::LoadingScene(bool FirstTime, States /*OldState*/, States NewState) {
    // The controller calls this in each frame while the change is pending; without this check
    // every frame would start another load.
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
    // Set before the load starts, so the link already stands when the objects of the result scene
    // come up.
    ResultScreenLink::Owner = Handle<GameMode>();
    if (GameControl)
        GameControl->TransitionSceneAndComplete(settings::Storage::Instance().ResultScene, true,
                                                true);
}

void GameMode::UpdateNone(bool firstTime) {
    if (!firstTime)
        return;
    engine::Log::Info("First Hook - pre init");
    // The path is set even when no file exists yet, because later saves need it as well.
    saved.path = persistentDataPath_ / SAVE_GAME_FILE;
    // With an error code the existence test reports a failing file system as "not there" instead
    // of throwing.
    std::error_code ec;
    if (std::filesystem::exists(saved.path, ec))
        LoadGameFromFile();
    if (GameControl)
        GameControl->LoadState(States::LoadingScreen);
}

void GameMode::UpdateLoadingScreen(bool firstTime) {
    if (!firstTime)
        return;
    services_.version->UpdateVersion(0);
    StartRoutine(StartupSequence());
}

bool GameMode::InMainMenu() const {
    // Both states count: on the way from the menu to a match the active state is still MainMenu
    // while Game is pending, and that no longer counts as being in the menu.
    const GameController* controller = GameControl.Get();
    return controller && controller->ActiveState() == States::MainMenu &&
           controller->PendingState() == States::None;
}

GameSetup GameMode::CurrentSetup() const {
    return SdkManager::GetGameSetUp(IsTimeoutBot, IsMultiplayer, IsFriendMatch);
}

}  // namespace session
