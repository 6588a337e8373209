/*
 * Binds the Button_Start child's click to a tap counter that is logged and shown on the button's
 * own label. Without that child or its Button component, the screen only logs a warning.
 */
#include "app/StartScreen.h"

#include "engine/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"

namespace app {

void StartScreen::Start() {
    engine::SceneObject* button = Object().FindChild("Button_Start");
    auto* widget = button ? button->GetComponent<engine::Button>() : nullptr;
    if (!widget) {
        engine::Log::Warning("[StartScreen] No Button_Start");
        return;
    }
    // The handler captures this and the raw button pointer, so both must outlive the subscription
    // held in click_.
    click_ = widget->onClick.Subscribe([this, button] {
        ++taps_;
        engine::Log::Info("[StartScreen] Start tapped " + std::to_string(taps_));
        if (auto* label = button->GetComponentInChildren<engine::Text>())
            label->SetText("Tapped " + std::to_string(taps_) + "×");
    });
}

}  // namespace app
