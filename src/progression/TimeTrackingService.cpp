/*
 * Turns the login's answer and the match events into one tick a minute. The match events only
 * switch inGame_, and its value at the moment of a tick picks which of the two events is raised.
 */
#include "progression/TimeTrackingService.h"

#include "engine/Log.h"
#include "session/GameMode.h"

namespace progression {

void TimeTrackingService::Connect(engine::Event<bool>& onLogin) {
    // Dropping the old subscriptions first keeps a second Connect from handling each event twice.
    subscriptions_.clear();
    subscriptions_.push_back(onLogin.Subscribe([this](bool) { StartMinutes(); }));
    subscriptions_.push_back(session::GameMode::GameStart.Subscribe([this] { inGame_ = true; }));
    subscriptions_.push_back(session::GameMode::GameEnd.Subscribe(
        [this](const session::GameEndResult&, bool) { inGame_ = false; }));
    subscriptions_.push_back(session::GameMode::GameStop.Subscribe([this] { inGame_ = false; }));
}

void TimeTrackingService::OnDestroy() {
    subscriptions_.clear();
}

void TimeTrackingService::StartMinutes() {
    if (minutes_.Running())
        return;
    // The service is passed as a parameter, because a coroutine keeps its parameters but not the
    // captures of a temporary lambda.
    minutes_ = StartRoutine([](TimeTrackingService* self) -> engine::Routine {
        for (;;) {
            self->CountMinute();
            co_await engine::WaitSeconds{kMinute};
        }
    }(this));
}

void TimeTrackingService::CountMinute() {
    ++trackedTimeInApp_;
    if (inGame_) {
        ++trackedTimeInGame_;
        engine::Log::Info("[TimeTrackingService] InGameStatistic incremented");
        trackingDelayPassedForInGameTime.Raise();
    } else {
        engine::Log::Info("[TimeTrackingService] InAppStatistic incremented");
        trackingDelayPassedForInAppTime.Raise();
    }
}

}  // namespace progression
