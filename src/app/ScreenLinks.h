#pragma once

#include <vector>

#include "engine/Event.h"
#include "engine/scene/Component.h"

namespace app {

// The test hook for scripts: the interface event "DebugDraw" (a script's "send DebugDraw")
// ends the match as a draw. The screens' actions are the match controller's own. Lives on the
// persistent controller object.
class ScreenLinks : public engine::Component {
  public:
    static constexpr const char* kDebugDrawEvent = "DebugDraw";

    void Start() override;
    void OnDestroy() override { subscriptions_.clear(); }

  private:
    std::vector<engine::Subscription> subscriptions_;
};

}  // namespace app
