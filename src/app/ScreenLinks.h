#pragma once

#include <vector>

#include "engine/Event.h"
#include "engine/scene/Component.h"

namespace app {

// The game screen's test hook for scripts: the debug button ends the match as a draw. The
// screens' other actions are the match controller's own. Lives on the persistent controller
// object.
class ScreenLinks : public engine::Component {
  public:
    void Start() override;
    void OnDestroy() override { subscriptions_.clear(); }

  private:
    std::vector<engine::Subscription> subscriptions_;
};

}  // namespace app
