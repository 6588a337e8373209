#pragma once

#include <cstdint>

namespace session {

// The two clocks the turn timer reads: whole Unix seconds for its deadlines and a seconds
// counter for measuring pauses. Tests and other back ends can hand in their own.
class TimerClock {
  public:
    virtual ~TimerClock() = default;
    // Unix time in whole seconds (UTC).
    virtual int64_t UnixSeconds() const = 0;
    // Seconds on a counter that keeps running while the app is in the background.
    virtual double RealtimeSeconds() const = 0;
};

// Both clocks follow the engine's frame clock, so the timer runs on simulated time in the
// headless back end. The Unix seconds start from the wall clock when the clock is made and
// tick over on whole seconds of the frame clock.
class EngineTimerClock : public TimerClock {
  public:
    EngineTimerClock();
    int64_t UnixSeconds() const override;
    double RealtimeSeconds() const override;

  private:
    int64_t base_;  // Unix seconds at frame time 0
};

}  // namespace session
