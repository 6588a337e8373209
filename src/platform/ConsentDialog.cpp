/*
 * Shows the consent popup and passes the player's choice to the caller at most once. The click
 * subscriptions are stored in a component on the popup itself, so they last as long as it does and
 * the caller has nothing to keep.
 */
#include "platform/ConsentDialog.h"

#include <vector>

#include "engine/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "ui/popups/PopupManager.h"
#include "ui/screens/ScreenParts.h"

namespace platform {
namespace {

constexpr const char* kPopup = "ConsentDialog";
constexpr const char* kAgree = "Container_PopUpPanel/Container_Buttons/Button_Agree";
constexpr const char* kDecline = "Container_PopUpPanel/Container_Buttons/Button_Decline";

// Holds the buttons' connections for as long as the popup lives.
class ConsentAnswer final : public engine::Component {
  public:
    std::vector<engine::Subscription> clicks;
};

}  // namespace

void ShowConsentDialog(std::function<void(bool agreed)> answered) {
    ui::PopupManager* popups = ui::PopupManager::Instance();
    engine::SceneObject* popup = popups ? popups->ShowPopup(kPopup) : nullptr;
    if (!popup) {
        engine::Log::Warning("[SDK Manager] The consent dialog cannot be shown");
        return;
    }
    auto& answer = popup->AddComponent<ConsentAnswer>();
    // The buttons close the popup themselves; whichever is tapped first answers.
    auto once = std::make_shared<std::function<void(bool)>>(std::move(answered));
    // Both click handlers copy this lambda, but the copies share one function through `once`.
    auto reply = [once](bool agreed) {
        // The shared function is emptied before it is called, so a second tap on either button
        // finds nothing to call. An empty `answered` is skipped the same way.
        if (auto done = std::exchange(*once, nullptr))
            done(agreed);
    };
    answer.clicks.push_back(ui::OnClick(*popup, kAgree, [reply] { reply(true); }));
    answer.clicks.push_back(ui::OnClick(*popup, kDecline, [reply] { reply(false); }));
}

}  // namespace platform
