/*
 * Counts down a player's turn in a coroutine and reports its stages through OnChange and its
 * progress through OnTimeChange. Start launches Run on the owner object; Run waits out the
 * pre-time, counts two phases, then raises WarningLast and Expired. Pause and Unpause reach the
 * running coroutine through Paused and CurrentTime. Cancel, called by Stop, the destructor and the
 * rules events, increments run_, which Run compares after raising an event to see whether it is
 * still the current run.
 */
#include "session/RoundTimer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/Log.h"
#include "engine/scene/SceneObject.h"
#include "rules/Checkers.h"
#include "settings/Storage.h"

namespace session {

namespace {

constexpr double kPreTimeCheck = 0.2;
constexpr double kPauseCheck = 0.1;
constexpr double kSecond = 1.0;

std::string FloatText(float value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc{} ? std::string(buffer, end) : std::to_string(value);
}

}  // namespace

const char* TimerStateName(TimerStates state) {
    switch (state) {
        case TimerStates::Started:
            return "Started";
        case TimerStates::WarningFirst:
            return "WarningFirst";
        case TimerStates::WarningLast:
            return "WarningLast";
        case TimerStates::Expired:
            return "Expired";
        case TimerStates::Closed:
            return "Closed";
    }
    return "Unknown";
}

RoundTimer::RoundTimer(engine::SceneObject& Owner, std::shared_ptr<const TimerClock> clock)
    : Creator(Owner.Handle()),
      clock_(clock ? std::move(clock) : std::make_shared<EngineTimerClock>()) {
    turnEnd_ = rules::Checkers::OnPlayerSwitch.Subscribe(
        [this](rules::Players player) { OnTurnEnd(player); });
    gameWinner_ = rules::Checkers::GameWinner.Subscribe(
        [this](rules::Players player) { OnGameWinner(player); });
}

RoundTimer::~RoundTimer() {
    Cancel(false);
}

int32_t RoundTimer::WholeSeconds(double seconds) {
    // Settings are floats: 37.5 x (0.85 - 0.65) lands a hair off 7.5, which must still count
    // as the half it stands for.
    const double snapped = std::round(seconds * 1e4) / 1e4;
    const double below = std::floor(snapped);
    const double rest = snapped - below;
    double whole = below;
    // Halves go to the even neighbour: 7.5 becomes 8 and 6.5 becomes 6.
    if (rest > 0.5 || (rest == 0.5 && std::fmod(below, 2.0) != 0.0))
        whole = below + 1.0;
    return static_cast<int32_t>(whole);
}

void RoundTimer::Start(float PreTime) {
    if (Active) {
        engine::Log::Warning("RoundTimer is active");
        return;
    }
    Cancel(false);
    engine::SceneObject* owner = Creator.Get();
    if (!owner) {
        engine::Log::Error("RoundTimer has no owner to run on");
        return;
    }
    engine::Log::Info("Timer start");
    // run_ is read after the Cancel above, which may have incremented it, so the new run gets the
    // current number.
    Runner = owner->StartRoutine(Run(PreTime, run_));
}

void RoundTimer::Stop() {
    if (Active)
        Cancel(false);
    else
        engine::Log::Warning("RoundTimer not active");
}

void RoundTimer::Pause() {
    if (!Active) {
        engine::Log::Warning("RoundTimer not active");
        return;
    }
    if (Paused) {
        engine::Log::Warning("RoundTimer already paused");
        return;
    }
    Paused = static_cast<float>(clock_->RealtimeSeconds());
}

void RoundTimer::Unpause() {
    if (!Active) {
        engine::Log::Warning("RoundTimer not active");
        return;
    }
    if (!Paused) {
        engine::Log::Warning("RoundTimer not paused");
        return;
    }
    const float d = static_cast<float>(clock_->RealtimeSeconds()) - *Paused;
    // Moves CurrentTime past the pause, a pause of 3.4 seconds counting as 3, so Run does not take
    // those seconds off remaining. MaxTime is left as it is.
    CurrentTime += WholeSeconds(d);
    engine::Log::Info("Pause end: time cost " + FloatText(d));
    Paused.reset();
}

void RoundTimer::Cancel(bool Trigger) {
    if (!HasRun())
        return;
    // Comes first so that, when a listener called from Run cancels, Run finds a different number
    // on return and ends. Closed is raised last, when Active is already false, so its listener can
    // call Start again.
    ++run_;
    Runner.Stop();
    Paused.reset();
    Active = false;
    Runner = {};
    if (Trigger)
        OnChange.Raise(TimerStates::Closed);
}

void RoundTimer::OnTurnEnd(rules::Players) {
    Cancel(false);
}

// Unlike a turn change, a win is announced to the listeners with Closed.
void RoundTimer::OnGameWinner(rules::Players) {
    Cancel(true);
}

engine::Routine RoundTimer::Run(float PreTime, uint64_t run) {
    // Listeners may cancel or restart the timer; the run then ends at once.
    const auto cancelled = [this, run] { return run_ != run; };
    Active = true;

    if (PreTime > 0.01f) {
        const double startedAt = clock_->RealtimeSeconds();
        CurrentTime = clock_->UnixSeconds();
        // Elapsed time is read from the clock, not summed from the waits. A PreTime of 0.5 waits
        // 0.2, 0.2 and 0.1 when the wake-ups are exact, and time spent paused counts as waited.
        for (double waited = 0.0; waited < PreTime;
             waited = clock_->RealtimeSeconds() - startedAt) {
            co_await engine::WaitSeconds{std::min(kPreTimeCheck, PreTime - waited)};
            CurrentTime = clock_->UnixSeconds();
            while (Paused)
                co_await engine::WaitSeconds{kPauseCheck};
        }
    }

    // The settings are copied once, after the pre-time, so a change made during the count does not
    // affect this run.
    const settings::Storage& storage = settings::Storage::Instance();
    const float length = storage.TimerLength;
    const float warning = storage.TimerWarning;
    const float warningLast = storage.TimerWarningLast;
    const int64_t StartTime = clock_->UnixSeconds();
    // With length 37.5, warning 0.65 and warningLast 0.85 this is about 31.875, while the phases
    // are rounded to 24 and 8 seconds, so the reported progress can end slightly above 1.
    const double PlayTimeDuration = static_cast<double>(length) * warningLast;
    OnChange.Raise(TimerStates::Started);
    if (cancelled())
        co_return;

    int32_t remaining = WholeSeconds(length * warning);
    CurrentTime = clock_->UnixSeconds();
    int64_t MaxTime = CurrentTime + remaining;
    OnTimeChange.Raise(std::nullopt);
    if (cancelled())
        co_return;

    for (int phase = 0; phase < 2; ++phase) {
        if (phase == 1) {
            OnChange.Raise(TimerStates::WarningFirst);
            if (cancelled())
                co_return;
            remaining = WholeSeconds(length * (warningLast - warning));
            MaxTime = clock_->UnixSeconds() + remaining;
        }
        while (CurrentTime < MaxTime) {
            if (remaining >= 2) {
                co_await engine::WaitSeconds{kSecond};
                // CurrentTime still holds the previous reading, so a late frame can take off two
                // seconds at once.
                remaining -= static_cast<int32_t>(clock_->UnixSeconds() - CurrentTime);
            } else if (remaining == 1) {
                co_await engine::WaitSeconds{kSecond};
                remaining = 0;
            } else {
                // Nothing left to count but the deadline is not reached yet (a pause moved
                // CurrentTime past the clock): wait for the clock a frame at a time rather
                // than spin inside one frame.
                remaining = 0;
                co_await engine::NextFrame{};
            }
            const int64_t now = clock_->UnixSeconds();
            CurrentTime = now;
            // A duration of zero is reported as fully elapsed, which avoids dividing by it.
            const double progress = PlayTimeDuration > 0.0
                                        ? static_cast<double>(now - StartTime) / PlayTimeDuration
                                        : 1.0;
            OnTimeChange.Raise(static_cast<float>(progress));
            if (cancelled())
                co_return;
            if (phase == 0)
                while (Paused)
                    co_await engine::WaitSeconds{kPauseCheck};
        }
    }

    // No wait lies between the last two events, but a listener of WarningLast can cancel and so
    // prevent Expired.
    OnChange.Raise(TimerStates::WarningLast);
    if (cancelled())
        co_return;
    OnChange.Raise(TimerStates::Expired);
    // The run ends here; Active stays set until the next cancel.
}

}  // namespace session
