#pragma once

#include "backend/FrameTimers.h"
#include "engine/scene/Component.h"

namespace backend {

// Moves the queue's clock on with the frame loop: add it to an object that lives for the whole
// run (the services' object).
class FrameTimersDriver final : public engine::Component {
  public:
    explicit FrameTimersDriver(FrameTimers& timers) : timers_(timers) {}
    void Update(float dt) override { timers_.Update(dt); }

  private:
    FrameTimers& timers_;
};

}  // namespace backend
