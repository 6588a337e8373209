#pragma once

#include "engine/Event.h"
#include "engine/scene/Ref.h"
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

// The result screen's owner: the match controller hands itself over before the screen loads.
struct ResultScreenLink {
    static inline engine::Ref<GameMode> Owner;
};

}  // namespace session
