#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/scene/Ref.h"
#include "rules/Types.h"
#include "session/TimerClock.h"

namespace engine {
class SceneObject;
}

namespace session {

enum class TimerStates : int32_t {
    Started = 0,
    WarningFirst = 1,
    WarningLast = 2,
    Expired = 3,
    Closed = 4
};
// "Started", "WarningFirst", "WarningLast", "Expired" or "Closed".
const char* TimerStateName(TimerStates state);

// The length of a turn in timed matches. A run waits out the pre-time, then counts the first
// phase up to the first warning and the second up to the last warning, which is also the
// expiry. Phase ends are wall-clock deadlines: a pause holds the run but does not extend them.
// Every turn change cancels the run quietly, a win cancels it with Closed.
class RoundTimer {
  public:
    // Without a clock the timer follows the engine's frame clock.
    explicit RoundTimer(engine::SceneObject& Owner, std::shared_ptr<const TimerClock> clock = {});
    ~RoundTimer();
    RoundTimer(const RoundTimer&) = delete;
    RoundTimer& operator=(const RoundTimer&) = delete;

    void Start(float PreTime);
    void Stop();
    void Pause();
    void Unpause();
    void Cancel(bool Trigger);
    void OnTurnEnd(rules::Players ActivePlayer);
    void OnGameWinner(rules::Players Player);

    // Seconds as whole seconds, halves to even (24.375 -> 24, 7.5 -> 8, 2.5 -> 2).
    static int32_t WholeSeconds(double seconds);

    bool Active = false;
    int64_t CurrentTime = 0;
    std::optional<float> Paused;
    engine::Ref<engine::SceneObject> Creator;
    engine::RoutineHandle Runner;
    engine::Event<TimerStates> OnChange;
    // Progress from 0 towards 1; empty when a new turn began.
    engine::Event<std::optional<float>> OnTimeChange;

  private:
    engine::Routine Run(float PreTime, uint64_t run);
    bool HasRun() const { return Active || Runner.Running(); }

    std::shared_ptr<const TimerClock> clock_;
    uint64_t run_ = 0;  // bumped by every cancel, so a cancelled run raises nothing more
    engine::Subscription turnEnd_;
    engine::Subscription gameWinner_;
};

}  // namespace session
