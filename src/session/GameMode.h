#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "ai/AIController.h"
#include "ai/MoveChoice.h"
#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/SceneSingleton.h"
#include "engine/scene/Ref.h"
#include "engine/tasks/BackgroundTask.h"
#include "rules/Checkers.h"
#include "session/ComputerTurn.h"
#include "session/GameController.h"
#include "session/MatchEnd.h"
#include "session/MatchRecorder.h"
#include "session/MatchTally.h"
#include "session/SaveSlot.h"
#include "session/ScreenViews.h"
#include "session/SessionServices.h"
#include "session/SessionTypes.h"
#include "settings/OnlineBotConfig.h"
#include "settings/Storage.h"

namespace session {

class RoundTimer;
class Token;
class TokenSlot;
enum class TimerStates : int32_t;

// The result of a match as the end-of-match listeners get it.
struct GameEndResult {
    rules::GameEnd Winner = rules::GameEnd::Running;
    int32_t TokenCaptureCountPlayerWhite = 0;
    int32_t TokenCaptureCountPlayerBlack = 0;
    // Board[X - 1][Y - 1]; an empty square holds a record without an owner.
    std::array<std::array<rules::TokenData, 8>, 8> Board{};
};

// The score result of a scored match, for the achievements.
struct GameEndScore {
    int32_t ScoreEnemy = 0;
    int32_t ScorePlayer = 0;
    int32_t RankPlayer = 0;
    rules::GameEnd Winner = rules::GameEnd::Running;
};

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
    void SetPersistentDataPath(std::filesystem::path path);
    // Where finished matches are recorded; empty without a data folder.
    std::filesystem::path RecordsFolder() const {
        return persistentDataPath_.empty() ? std::filesystem::path()
                                           : persistentDataPath_ / "records";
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

    // The match session.
    void InitiateNewGameInstance();
    void HandleInput(engine::SceneObject& target);
    void SelectToken(engine::SceneObject& targetObject);
    // Drag and drop: the same selection and move as the two taps.
    bool CanPickUp(const Token& token) const;
    bool IsMoveTarget(const TokenSlot& square) const;
    void HandleDragStart(Token& token);
    void HandleDrop(Token& token, engine::Vec2 at);
    TokenSlot* DoBoardAction(TokenSlot& tokenSlot);
    void SwitchPlayer();
    void CheckForPromotion(int32_t targetPosX, int32_t targetPosY);
    void InvokeSelectToken(Token& token);
    void InvokeMoveToken(Token& token);
    TokenSlot* MoveTokenObjectToNewTokenSlot(Token& token, int32_t PosX, int32_t PosY);
    void RecordStep(rules::Players mover, rules::Coords from, rules::Coords to);
    Token* TryToGetTokenComponentOnPosition(int32_t PosX, int32_t PosY) const;
    TokenSlot* TryToGetTokenSlotComponentOnPosition(int32_t PosX, int32_t PosY) const;
    void SwitchLayerOrderForPlayers();
    void HighlightsForActivePlayer();
    void HighlightNextPossibleMoveTargets(Token& token);
    void HighlightNextPossibleCaptureTargets(Token& token);
    void HideSelectableTokens();
    // Leaving a match for the menu, the accepted draw, closing the leave warning.
    void ActionGoHome(bool IsResult);
    void ForceDrawEnding();
    void CloseMenuOnEnd();
    std::string GetNameForAiDifficulty();
    // The opponent's avatar selection id: the bot persona's, the computer's for its
    // difficulty, none (the default) for an online player.
    std::string GetOpponentAvatar() const;
    // The display name, or the localized "Player" while the account has none.
    std::string GetLocalPlayerName() const;
    // The online opponent's display name, or the localized "Opponent" while he has none.
    std::string GetOpponentName() const;
    bool IsSinglePlayer() const { return !IsMultiplayer && !IsTimeoutBot; }
    void SetNextStartPlayer(rules::Players StartPlayer) { ForcedStarter = StartPlayer; }
    settings::ColorSelectionTypes GetColorSelection() const;

    // The computer's and the online opponent's turns.
    void AIAction();
    bool AIActionValidation(const std::optional<ai::AIMove>& Child);
    void AiPlaySingleMove();
    void TimerOnChange(TimerStates Status);
    void TimerOnOnTimeChange(std::optional<float> Progress);
    void OnPlayerLeft(rules::Players Leaver);
    void OnPlayerTimeout(rules::Players TimeoutPlayer);
    void OnTimeoutSubmission(bool Result);
    void ActionDone(bool Result);
    // The random source of the computer's choices and delays; seeded for repeatable runs.
    void SetRandomSource(ai::RandomSource random) { computer.random = std::move(random); }
    // The identity of the running search; 0 when none runs.
    engine::TaskId CurrentSearch() const { return computer.SearchId(); }

    // The end of a match.
    void ProcessEndGame();
    void FinalGameEnd();
    // Writes the finished match into the records folder.
    void RecordMatch(const std::string& matchKey);
    // Against the offline computer, on the player's turn: the board goes back to before the
    // player's last turn (and the computer's reply), as often as there are turns.
    void ActionTakeBack();
    // Against the offline computer, on the player's turn: searches at the hardest level for the
    // player and marks the token and the square of the move it finds.
    void ActionHint();
    void UpdatePlayerTokenCount();
    void FillResultScreen(ResultScreenView& screen);
    void TriggerScore(const GameEndScore& score) { GameScore.Raise(score); }

    // The saved game.
    void LoadGameFromFile();
    void SaveGameState();
    bool LoadGameState();
    std::vector<TokenSlot*> PrepareLoadedTokenList(const std::vector<rules::TokenData>& DataList);
    const std::filesystem::path& SaveGamePath() const { return saved.path; }

    // The login's answer during the start-up.
    void PlayFabLoginResult(bool success);

    void Start() override;
    void Update(float dt) override;

    // Class-wide events of the match controller.
    static inline engine::Event<Token&> selectToken;
    static inline engine::Event<Token&> deSelectToken;
    static inline engine::Event<Token&> moveToken;
    static inline engine::Event<Token&> captureToken;
    static inline engine::Event<const GameEndResult&, bool> GameEnd;
    static inline engine::Event<const GameEndScore&> GameScore;
    static inline engine::Event<> GameStart;
    static inline engine::Event<> GameActionStart;
    static inline engine::Event<> GameStop;
    static inline engine::Event<> soundSettingChange;
    static inline engine::Event<> animationSettingChange;

    // Scene flow.
    engine::Ref<GameController> GameControl;
    engine::Ref<engine::Component> menuControllerMain;
    float PlayFabLoginTime = -1.0f;
    int32_t GameDoneCounter = 0;
    bool GameCreationShown = false;
    bool RestartMatchmaking = false;
    std::optional<std::string> RematchID;
    int32_t AIDifficulty = 1;
    bool tokenAnimationActive = true;

    // The match (run by the match session).
    std::unique_ptr<rules::Checkers> GameInstance;
    GameModes GameModeSetting = GameModes::PvC;
    bool IsMultiplayer = false;
    bool IsTimeoutBot = false;
    rules::GameEnd winner = rules::GameEnd::Running;
    float RunningAnimationTime = 0.0f;
    bool PlayerChanged = false;
    bool MultiplayerInputBlock = false;
    std::string namePlayer1 = "Checkers CPU";
    // The running match's counters, and those the result screen and the statistics read.
    MatchTally tally;
    MatchTally persistentTally;
    engine::Ref<engine::SceneObject> LeavingMatch;
    // Set by the app when the local side is played by the computer as well.
    bool AutoPlayLocal = false;
    std::shared_ptr<RoundTimer> Timer;

    // The computer's turn, the saved game and the end of the match, each with its own state.
    ComputerTurn computer;
    SaveSlot saved;
    MatchEnd matchEnd;
    // The last turn's squares, for the board to mark: where it started, then each landing
    // square of its steps. Empty until a step is made in this match.
    struct LastTurn {
        rules::Players side = rules::Players::None;
        std::vector<rules::Coords> path;
        bool closed = false;  // the turn passed: the next step starts a new path
    } lastTurn;
    // Whether the running match has been played on (a restart then asks first).
    bool HasMovesInMatch() const;

  private:
    bool resumedMatch_ = false;
    engine::Routine StartupSequence();
    void RegisterMainMenuActions();
    void EnterMainMenu();
    void AccountReminder();
    void EnterGameScreen();
    void RegisterGameListeners();
    void CancelSearch();
    void StopTimer();
    void ShowCaptureCounts();
    void FinishFailedComputerTurn();
    void StartSearch();
    engine::Routine ExecuteAIDelayed(engine::TaskId id, std::optional<ai::AIMove> Child);
    engine::Routine RemoveCapturedTokens(std::vector<int32_t> cleaned, float wait);
    engine::Routine EndSequence();
    engine::Routine RaiseGameActionStart(float wait);
    engine::Routine StartDelayedOnlineBotGame();
    // The time-out claim against the online opponent; listen: wait for its answer.
    void ClaimTimeout(bool listen);
    bool OpponentOnTurnOnline() const;
    engine::Routine ClaimTimeoutAgain(int32_t turn);
    // The local side's move chosen by the computer, played by taps as the player would.
    bool PlayLocalByTaps(const ai::AIMove& move);
    void ConfirmLeave();
    GameScreenView* GameScreen();
    ResultScreenView* ResultScreen();
    bool InMainMenu() const;
    void SubscribeLogin();
    GameSetup CurrentSetup() const;

    // The menus' and the match's own state, touched by the session alone.
    bool MainMenuRegister = false;
    bool IsFriendMatch = false;
    float tweeningDuration = 0.5f;
    bool HasHighlight = false;
    engine::Ref<Token> HighlightTemp;
    rules::Players lastActivePlayer = rules::Players::Undefined;
    bool isMulticapture = false;
    std::vector<engine::Ref<Token>> kings;
    bool ShowDrawPopup = false;
    rules::Players ForcedStarter = rules::Players::None;
    int32_t maxTokenCount = 12;
    bool Registered = false;
    bool gameMenuExited = false;
    engine::Ref<engine::Component> menuControllerGame;
    engine::Ref<engine::Component> menuControllerResult;

    SessionServices services_;
    std::filesystem::path persistentDataPath_;
    // The running match's turns, written to the records folder when it ends.
    MatchRecorder recorder_;
    // The match restarts from a taken-back position: it is saved again once it stands.
    bool takenBack_ = false;
    // The hint's search; replaced (and so cancelled) by the next one.
    engine::BackgroundTask hint_;
    // Take-back and hint: only against the offline computer, on the player's turn.
    bool CanHelpPlayer() const;
    void ShowHint(const rules::Board& asked, const ai::AIMove& move);
    std::vector<engine::Subscription> menuSubscriptions_;
    std::vector<engine::Subscription> gameSubscriptions_;
    std::vector<engine::Subscription> resultSubscriptions_;
    engine::Subscription leaveConfirm_;
    engine::Subscription actionSubmitted_;
    engine::Subscription timeoutSubmitted_;
    engine::Subscription loginDuringStartup_;
    engine::Subscription loginForFriends_;
    engine::Subscription focus_;
    engine::Subscription timerChange_;
    engine::Subscription timerTime_;
    engine::Subscription playerLeft_;
    engine::Subscription quit_;
};

}  // namespace session
