#pragma once

#include <string>

#include "engine/Event.h"
#include "engine/scene/Ref.h"
#include "rules/Types.h"
#include "settings/Difficulty.h"

namespace session {

class GameMode;

// The main menu's action lists. The menu screen raises them; the match controller listens.
struct MainMenuActions {
    static inline engine::Event<> actionNewGame;
    static inline engine::Event<> actionContinueGame;
    static inline engine::Event<> actionInviteFriends;
    static inline engine::Event<> actionMatchmaking;
    static inline engine::Event<int> actionDifficulty;
    static inline engine::Event<settings::ColorSelectionTypes> actionColorSelection;
    static inline engine::Event<bool> actionAudioToggle;
    static inline engine::Event<bool> actionAnimationToggle;
};

// What the session asks of the main menu screen's controller, a component on the object
// tagged "Canvas" of the main menu scene.
class MainMenuView {
  public:
    virtual ~MainMenuView() = default;
    // Shows the continue button when a saved game exists, hides it otherwise.
    virtual void HideContinueButton(bool active) = 0;
};

// The game screen's action lists. The screen raises them; the match controller listens.
struct GameScreenActions {
    static inline engine::Event<> actionRestart;
    // Against the offline computer only: the last own turn and the reply go back.
    static inline engine::Event<> actionTakeBack;
    // Against the offline computer only: the move the hardest level would play is marked.
    static inline engine::Event<> actionHint;
    static inline engine::Event<> actionHome;
    static inline engine::Event<bool> actionAudioToggle;
    // Test hook for scripts until matches are played: ends the match as a draw.
    static inline engine::Event<> actionDebugDraw;
};

// What the session asks of the game screen's controller, a component on the object tagged
// "Canvas" of the game scene. Player 1 is the opponent, Player 2 the local player.
class GameScreenView {
  public:
    virtual ~GameScreenView() = default;
    // Online matches and online bots: the home button becomes the surrender button.
    virtual void SetMultiplayer() = 0;
    // The square names at the board's edges when the player chose them; the board shows the
    // local player at the bottom, so a local Black reads them from h8.
    virtual void ShowCoordinates(bool localIsWhite) { (void)localIsWhite; }
    virtual void SetNamePlayer1(const std::string& name) = 0;
    virtual void SetNamePlayer2(const std::string& name) = 0;
    // Avatar selection ids ("0".."11"); an empty or unknown id shows the default avatar.
    virtual void SetAvatarPlayer1(const std::string& avatarSelection) = 0;
    virtual void SetAvatarPlayer2(const std::string& avatarSelection) = 0;
    // Captures made by each player (the tokens the other one lost).
    virtual void SetCaptures(int capturesPlayer1, int capturesPlayer2) = 0;
    virtual void SetSoundSetting() = 0;
    virtual void SwitchColorSelectionToBlack() = 0;
    virtual void SwitchColorSelectionToWhite() = 0;
    // The turn timer of one side: the fraction of the turn left (0..1).
    virtual void SetTimerProgress(rules::Players side, float fractionLeft) = 0;
    // Shows the timer of the side to move and hides the other one.
    virtual void ShowTimerOf(rules::Players side) = 0;
};

// The result screen's action lists.
struct ResultScreenActions {
    static inline engine::Event<> actionRestart;
    static inline engine::Event<> actionHome;
    static inline engine::Event<> actionMatchmaking;
    static inline engine::Event<> actionRematch;
};

// What the end-of-match processing asks of the result screen's controller, a component on the
// object tagged "Canvas" of the result scene.
class ResultScreenView {
  public:
    virtual ~ResultScreenView() = default;
    virtual void SetUpForMultiplayer(const std::string& opponentId) = 0;
    virtual void SetUpPublicProfileForMultiplayer(const std::string& opponentId,
                                                  const std::string& opponentName) = 0;
    virtual void SetUpForSingleplayer(bool isFriendMatch) = 0;
    virtual void ShowNoScoreInfo() = 0;
    virtual void HideNoScoreInfo() = 0;
    // The turn counter counts both sides' turns; the screen shows whole rounds.
    virtual void SetTurnCountTo(int turnCounter) = 0;
    virtual void SetCaptures(int capturesPlayer1, int capturesPlayer2,
                             settings::ColorSelectionTypes colorChoice) = 0;
    // Throws std::invalid_argument for a winner value that is no result.
    virtual void SetWinnerData(rules::GameEnd winner, int lostPlayer1, int lostPlayer2,
                               int maxTokens, settings::ColorSelectionTypes colorChoice,
                               bool timedOut, bool left, rules::Players lastLeaver) = 0;
    virtual void SetNamePlayer1(const std::string& name) = 0;
    virtual void SetNamePlayer2(const std::string& name) = 0;
    // Avatar selection ids as on the game screen.
    virtual void SetAvatarPlayer1(const std::string& avatarSelection) = 0;
    virtual void SetAvatarPlayer2(const std::string& avatarSelection) = 0;

    // Raised when a result screen has started and can be filled.
    static inline engine::Event<ResultScreenView&> Ready;
};

// The result screen's owner: the match controller hands itself over before the screen loads.
struct ResultScreenLink {
    static inline engine::Ref<GameMode> Owner;
};

}  // namespace session
