#include "app/ScreenLinks.h"

#include "engine/Runtime.h"
#include "engine/platform/PlatformServices.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UiEvents.h"
#include "session/GameMode.h"
#include "ui/popups/PopupManager.h"

namespace app {

void ScreenLinks::Start() {
    // Only a script's "send DebugDraw" raises it: no button or key of the game does.
    subscriptions_.push_back(engine::Runtime::Current().GetUiEvents().Listen(kDebugDrawEvent, [] {
        if (auto* mode = session::GameMode::Instance())
            mode->winner = rules::GameEnd::Draw;
    }));
    // What the desktop's share sheet and contact action tell the player, over any screen.
    engine::PlatformServices::Get().SetNotice([](const std::string& text) {
        ui::PopupManager* popups = ui::PopupManager::Instance();
        if (engine::SceneObject* panel = popups ? popups->ShowPopUpMessage(text) : nullptr) {
            // Above the overlay screens (about, rules) it may be asked from.
            panel->SetOwnLayer(true);
            panel->SetSortingOrder(kNoticeLayer);
        }
    });
}

void ScreenLinks::OnDestroy() {
    subscriptions_.clear();
    engine::PlatformServices::Get().SetNotice(nullptr);
}

}  // namespace app
