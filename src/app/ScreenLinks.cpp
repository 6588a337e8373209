#include "app/ScreenLinks.h"

#include "engine/Runtime.h"
#include "engine/ui/UiEvents.h"
#include "session/GameMode.h"

namespace app {

void ScreenLinks::Start() {
    // Only a script's "send DebugDraw" raises it: no button or key of the game does.
    subscriptions_.push_back(
        engine::Runtime::Current().GetUiEvents().Listen(kDebugDrawEvent, [] {
            if (auto* mode = session::GameMode::Instance())
                mode->winner = rules::GameEnd::Draw;
        }));
}

}  // namespace app
