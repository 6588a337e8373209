#pragma once

#include <optional>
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

// The in-game screen's action lists: home, restart and the audio toggle.
struct GameScreenActions {
    static inline engine::Event<> actionHome;
    static inline engine::Event<> actionRestart;
    static inline engine::Event<bool> actionAudioToggle;
};

// The result screen's action lists.
struct ResultScreenActions {
    static inline engine::Event<> actionHome;
    static inline engine::Event<> actionRestart;
    static inline engine::Event<> actionMatchmaking;
    static inline engine::Event<> actionRematch;
};

// What the match asks of the in-game screen's controller (on the game scene's "Canvas").
class GameScreenView {
  public:
    virtual ~GameScreenView() = default;
    // The layout of an online or bot match (timers, opponent card) or of a local match.
    virtual void SetOnlineLayout(bool online) = 0;
    virtual void SetPlayerNames(const std::string& player1, const std::string& player2) = 0;
    // The opponent's avatar (and badge for a bot); an avatar selection id for the computer.
    virtual void SetOpponentAvatar(const std::string& avatar, int badge) = 0;
    // The colour indicator of the local player.
    virtual void SetColorIndicator(settings::ColorSelectionTypes colour) = 0;
    // The capture display: Player2 tokens taken (white count), Player1 tokens taken (black).
    virtual void SetCaptures(int whiteCount, int blackCount) = 0;
    // The turn timers: the progress of one side's display, or which side's display is shown.
    virtual void SetTimerProgress(rules::Players player, float progress) = 0;
    virtual void ShowTimerFor(rules::Players player) = 0;
};

// What the end of a match asks of the result screen's controller.
class ResultScreenView {
  public:
    virtual ~ResultScreenView() = default;
    virtual void SetUpForSingleplayer(bool friendMatch) = 0;
    virtual void SetUpForMultiplayer(const std::string& opponentId) = 0;
    virtual void SetUpPublicProfileForMultiplayer(const std::string& opponentId,
                                                  const std::string& opponentName) = 0;
    virtual void ShowNoScoreInfo(bool show) = 0;
    virtual void SetTurnCountTo(int turns) = 0;
    virtual void SetCaptures(int white, int black, settings::ColorSelectionTypes colour) = 0;
    virtual void SetWinnerData(rules::GameEnd winner, int capturedBlack, int capturedWhite,
                               int maxTokens, settings::ColorSelectionTypes colour, bool timeout,
                               bool leaver, rules::Players lastLeaver) = 0;
    virtual void SetPlayer1(const std::string& name, const std::string& avatar, int badge) = 0;
    virtual void SetPlayer2(const std::string& name) = 0;
};

// The result screen's owner: the match controller hands itself over before the screen loads.
struct ResultScreenLink {
    static inline engine::Ref<GameMode> Owner;
};

}  // namespace session
