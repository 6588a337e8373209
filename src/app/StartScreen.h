#pragma once

#include "engine/Event.h"
#include "engine/scene/Component.h"

namespace app {

// The start screen until the game's own flow replaces it: its button reports taps.
class StartScreen : public engine::Component {
  public:
    void Start() override;

  private:
    engine::Subscription click_;
    int taps_ = 0;
};

}  // namespace app
