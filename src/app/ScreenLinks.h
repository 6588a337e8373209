#pragma once

#include <vector>

#include "engine/Event.h"
#include "engine/scene/Component.h"

namespace app {

// Connects the game and result screens' actions to the match controller, and fills the
// result screen from the finished match. Lives on the persistent controller object.
class ScreenLinks : public engine::Component {
  public:
    void Start() override;
    void OnDestroy() override { subscriptions_.clear(); }

  private:
    std::vector<engine::Subscription> subscriptions_;
};

}  // namespace app
