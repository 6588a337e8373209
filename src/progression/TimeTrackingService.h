#pragma once

#include <vector>

#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/scene/Component.h"

namespace progression {

// Minutes of use and of play this session. The first login event (success or failure) starts
// the one minute stream of the run: a minute at once, then one every 60 seconds; later logins
// join the stream already running.
class TimeTrackingService : public engine::Component {
  public:
    static constexpr double kMinute = 60.0;

    // Listens to the login's answers and the match events.
    void Connect(engine::Event<bool>& onLogin);
    void OnDestroy() override;

    int TrackedTimeInApp() const { return trackedTimeInApp_; }
    int TrackedTimeInGame() const { return trackedTimeInGame_; }
    bool InGame() const { return inGame_; }
    bool Running() const { return minutes_.Running(); }

    engine::Event<> trackingDelayPassedForInAppTime;
    engine::Event<> trackingDelayPassedForInGameTime;

  private:
    void StartMinutes();
    void CountMinute();

    int trackedTimeInApp_ = 0;
    int trackedTimeInGame_ = 0;
    bool inGame_ = false;
    engine::RoutineHandle minutes_;
    std::vector<engine::Subscription> subscriptions_;
};

}  // namespace progression
