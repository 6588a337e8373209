/*
 * Runs simple versions of the menu, match and result screens. Each Start looks up the screen's
 * children by name and ties button clicks to the session's static actions, keeping the
 * subscriptions in members. The session reacts to those actions; the screens read back only the
 * match result and its localized text.
 */
#include "app/PlaceholderScreens.h"

#include <functional>

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "session/GameMode.h"
#include "settings/PlayerPrefKeys.h"

namespace app {
namespace {

engine::Subscription OnClick(engine::SceneObject& screen, const char* path,
                             std::function<void()> action) {
    engine::SceneObject* object = screen.FindChild(path);
    auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
    // A missing object and an object without a Button end alike: a warning and an empty
    // subscription, so the rest of the screen still starts.
    if (!button) {
        engine::Log::Warning(std::string("[Screen] No button ") + path + " on " + screen.Name());
        return {};
    }
    return button->onClick.Subscribe(std::move(action));
}

session::GameMode* Mode() {
    return session::GameMode::Instance();
}

}  // namespace

void MainMenuPlaceholder::Start() {
    newGame_ = OnClick(Object(), "Button_NewGame", [] {
        auto& prefs = engine::PreferenceStore::Get();
        // With nothing stored the difficulty is 1, and writing it back makes that explicit. It is
        // announced before the new game action is raised.
        const int difficulty = prefs.GetInt(settings::SessionPrefKeys::DIFFICULTY, 1);
        session::MainMenuActions::actionDifficulty.Raise(difficulty);
        prefs.SetInt(settings::SessionPrefKeys::DIFFICULTY, difficulty);
        session::MainMenuActions::actionNewGame.Raise();
    });
    continueGame_ = OnClick(Object(), "Button_Continue",
                            [] { session::MainMenuActions::actionContinueGame.Raise(); });
}

// The argument goes to SetActive unchanged: true shows the button and false hides it.
void MainMenuPlaceholder::HideContinueButton(bool active) {
    if (engine::SceneObject* button = Object().FindChild("Button_Continue"))
        button->SetActive(active);
}

void GamePlaceholder::Start() {
    home_ =
        OnClick(Object(), "Button_Home", [] { session::GameScreenActions::actionHome.Raise(); });
    // Test hook until matches are played: scripts end the match as a draw with it.
    debugDraw_ = OnClick(Object(), "Button_DebugDraw", [] {
        if (auto* mode = Mode())
            mode->winner = rules::GameEnd::Draw;
    });
}

void ResultPlaceholder::Start() {
    session::GameMode* mode = Mode();
    engine::SceneObject* label = Object().FindChild("Text_Result");
    // The text is set once, and only if the label, its Text component and the game mode all exist.
    if (auto* text = label ? label->GetComponent<engine::Text>() : nullptr; text && mode) {
        const rules::GameEnd result = mode->matchEnd.persistentWinner;
        // Player2Wins counts as the win; every result other than that and a draw reads as a loss.
        const char* key = result == rules::GameEnd::Draw          ? "result_draw"
                          : result == rules::GameEnd::Player2Wins ? "result_win"
                                                                  : "result_loss";
        text->SetText(mode->Services().texts->GetLocalizedValue(key));
    }
    home_ =
        OnClick(Object(), "Button_Home", [] { session::ResultScreenActions::actionHome.Raise(); });
}

void RegisterPlaceholderScreens() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<MainMenuPlaceholder>("MainMenuPlaceholder");
    registry.Register<GamePlaceholder>("GamePlaceholder");
    registry.Register<ResultPlaceholder>("ResultPlaceholder");
}

}  // namespace app
