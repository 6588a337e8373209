#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "ai/AIController.h"
#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/SceneSingleton.h"
#include "engine/scene/Ref.h"
#include "rules/Checkers.h"
#include "session/GameController.h"
#include "session/ScreenViews.h"
#include "session/SessionServices.h"
#include "session/SessionTypes.h"
#include "settings/OnlineBotConfig.h"
#include "settings/Storage.h"

namespace session {

class RoundTimer;

// The match controller: the per-state work of the screen state machine, the start-up behind
// the loading screen, the main menu's actions, and (with the match session) the running match.
// One object for the whole run, beside the GameController.
class GameMode : public engine::Singleton<GameMode> {
  public:
    using States = GameController::States;

    GameMode();
    ~GameMode() override;

    // The services the session calls; empty members get their stand-ins.
    void SetServices(SessionServices services);
    SessionServices& Services() { return services_; }
    // The app's persistent data folder (the saved game lives there).
    void SetPersistentDataPath(std::filesystem::path path) {
        persistentDataPath_ = std::move(path);
    }

    // Hooks called by the controller.
    void LoadingScene(bool FirstTime, States OldState, States NewState);
    void UpdateScene(bool FirstTime, States State);

    void LoadingLoadingScreen();
    void LoadingMainMenu();
    void LoadingGame();
    void LoadingResult();
    void UpdateNone(bool firstTime);
    void UpdateLoadingScreen(bool firstTime);
    void UpdateMainMenu(bool firstTime);
    void UpdateGame(bool firstTime);
    void UpdateResult(bool firstTime);

    // Main menu actions.
    void ActionStartNewGame();
    void ActionLogFirebaseNewGame();
    void ActionLogFirebaseRestartGame();
    void ActionStartMatchmaking();
    void ActionContinueGame();
    void ActionLogFirebaseContinueGame();
    void ActionInviteFriends();
    void ActionDifficultyToggle(int difficulty);
    void ActionAudioToggle(bool on);
    void ActionColorSelectionToggle(settings::ColorSelectionTypes obj);
    void ActionAnimationToggle(bool on);
    void MatchmakingChanged(MatchmakingStates state);
    // Result screen actions.
    void ActionRematch();
    void ActionMatchmaking();
    // Leaving a match for the menu.
    void ActionGoHome(bool IsResult);

    // The saved game (reading, writing and resuming come with the saved-game code).
    void LoadGameFromFile();
    void SaveGameState();

    // The login's answer during the start-up.
    void PlayFabLoginResult(bool success);

    void Start() override;
    void Update(float dt) override;

    // Class-wide events of the match controller.
    static inline engine::Event<> GameStart;
    static inline engine::Event<> GameActionStart;
    static inline engine::Event<> GameStop;
    static inline engine::Event<> soundSettingChange;
    static inline engine::Event<> animationSettingChange;

    // Scene flow.
    engine::Ref<GameController> GameControl;
    std::string saveGamePath;
    std::optional<SaveStore> LastGame;
    bool MainMenuRegister = false;
    engine::Ref<engine::Component> menuControllerMain;
    float PlayFabLoginTime = -1.0f;
    int32_t GameDoneCounter = 0;
    bool GameCreationShown = false;
    bool RestartMatchmaking = false;
    std::optional<std::string> RematchID;
    bool gameLoaded = false;
    int32_t AIDifficulty = 1;
    bool tokenAnimationActive = true;

    // The match (run by the match session).
    std::unique_ptr<rules::Checkers> GameInstance;
    GameModes GameModeSetting = GameModes::PvC;
    bool IsMultiplayer = false;
    bool IsFriendMatch = false;
    bool IsTimeoutBot = false;
    settings::OnlineBotConfig BotConfig;
    std::unique_ptr<ai::AIController> GameBot;
    std::optional<std::stop_source> AITask;
    bool RunningAIAction = false;
    rules::GameEnd winner = rules::GameEnd::Running;
    rules::GameEnd persistentWinner = rules::GameEnd::Running;
    float RunningAnimationTime = 0.0f;
    float tweeningDuration = 0.5f;
    bool HasHighlight = false;
    engine::Ref<engine::SceneObject> HighlightTemp;
    bool PlayerChanged = false;
    rules::Players lastActivePlayer = rules::Players::Undefined;
    bool isMulticapture = false;
    bool MultiplayerInputBlock = false;
    std::vector<engine::Ref<engine::SceneObject>> kings;
    bool ShowDrawPopup = false;
    rules::Players ForcedStarter = rules::Players::None;
    std::string namePlayer1 = "Checkers CPU";
    int32_t maxTokenCount = 12;
    int32_t statsRoundsCountPlayer = 0;
    int32_t persistentStatsRoundsCountPlayer = 0;
    int32_t statsTokenCaptureCountPlayerBlack = 0;
    int32_t persistentStatsTokenCaptureCountPlayerBlack = 0;
    int32_t statsTokenCaptureCountPlayerWhite = 0;
    int32_t persistentStatsTokenCaptureCountPlayerWhite = 0;
    std::chrono::system_clock::time_point startTime{};
    rules::Players LastLeaver = rules::Players::None;
    bool IsLeaver = false;
    bool IsTimeout = false;
    bool Registered = false;
    bool gameEnded = false;
    bool gameMenuExited = false;
    engine::Ref<engine::Component> menuControllerGame;
    engine::Ref<engine::SceneObject> LeavingMatch;
    std::shared_ptr<RoundTimer> Timer;

  private:
    engine::Routine StartupSequence();
    void RegisterMainMenuActions();
    void EnterMainMenu();
    void AccountReminder();
    // Hands the finished match to the end-of-match processing.
    void EndOfMatch();
    bool InMainMenu() const;
    void SubscribeLogin();
    GameSetup CurrentSetup() const;

    SessionServices services_;
    std::filesystem::path persistentDataPath_;
    std::vector<engine::Subscription> menuSubscriptions_;
    engine::Subscription loginDuringStartup_;
    engine::Subscription loginForFriends_;
    engine::Subscription focus_;
    engine::Subscription quit_;
};

}  // namespace session
