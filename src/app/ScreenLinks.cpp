#include "app/ScreenLinks.h"

#include "session/GameMode.h"
#include "session/ScreenViews.h"

namespace app {

void ScreenLinks::Start() {
    subscriptions_.push_back(session::GameScreenActions::actionDebugDraw.Subscribe([] {
        if (auto* mode = session::GameMode::Instance())
            mode->winner = rules::GameEnd::Draw;
    }));
}

}  // namespace app
