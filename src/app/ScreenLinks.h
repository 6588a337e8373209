#pragma once

#include <vector>

#include "engine/Event.h"
#include "engine/scene/Component.h"

namespace app {

// The test hook for scripts: the interface event "DebugDraw" (a script's "send DebugDraw")
// ends the match as a draw. The screens' actions are the match controller's own. Lives on the
// persistent controller object. It also shows the notices of the desktop's share sheet.
class ScreenLinks : public engine::Component {
  public:
    static constexpr const char* kDebugDrawEvent = "DebugDraw";
    // Above the overlay screens (500, 600), below the transition (1000).
    static constexpr int kNoticeLayer = 900;

    void Start() override;
    void OnDestroy() override;

  private:
    std::vector<engine::Subscription> subscriptions_;
};

}  // namespace app
