#include "session/TimerClock.h"

#include <chrono>
#include <cmath>

#include "engine/Runtime.h"

namespace session {

namespace {
// Frame times are sums of frame lengths; a whole second may come out a hair short of itself.
constexpr double kFrameSumSlack = 1e-6;
}  // namespace

EngineTimerClock::EngineTimerClock() {
    const auto wall = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    base_ = wall - static_cast<int64_t>(std::floor(RealtimeSeconds() + kFrameSumSlack));
}

int64_t EngineTimerClock::UnixSeconds() const {
    return base_ + static_cast<int64_t>(std::floor(RealtimeSeconds() + kFrameSumSlack));
}

double EngineTimerClock::RealtimeSeconds() const {
    return engine::Runtime::Exists() ? engine::Runtime::Current().Time() : 0.0;
}

}  // namespace session
