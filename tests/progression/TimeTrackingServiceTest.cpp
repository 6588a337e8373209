/*
 * Drives the minute counter by hand: the fixture puts the service into the persistent scene,
 * connects it to its own login event and runs frames of one second each. Listeners count the
 * in-app and in-game minutes, and the tests compare them with the service's totals. Nothing is
 * counted until the login event is raised.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/scene/SceneObject.h"
#include "progression/TimeTrackingService.h"
#include "session/GameMode.h"

namespace progression {
namespace {

class TimeTrackingServiceTest : public engine::test::EngineFixture {
  protected:
    TimeTrackingServiceTest() {
        auto& object = runtime_.Scenes().Persistent().AddRoot(
            std::make_unique<engine::SceneObject>("TimeTracking"));
        service_ = &object.AddComponent<TimeTrackingService>();
        service_->Connect(onLogin_);
        inApp_ = service_->trackingDelayPassedForInAppTime.Subscribe([this] { ++inApp; });
        inGame_ = service_->trackingDelayPassedForInGameTime.Subscribe([this] { ++inGame; });
    }
    void Seconds(double seconds) {
        // A fraction is rounded up to a whole frame: 1.5 runs two.
        for (double left = seconds; left > 0; left -= 1.0)
            runtime_.Frame(1.0);
    }

    engine::Event<bool> onLogin_;
    TimeTrackingService* service_ = nullptr;
    int inApp = 0;
    int inGame = 0;
    // The listeners write to the counters above; declared after them, the subscriptions are
    // destroyed first.
    engine::Subscription inApp_, inGame_;
};

TEST_F(TimeTrackingServiceTest, OneMinuteStreamHoweverOftenThePlayerLogsIn) {
    Frames(1);
    onLogin_.Raise(false);
    EXPECT_EQ(inApp, 1);  // the first minute counts at once
    // Further logins neither count a minute at once nor start a second stream: the 61 seconds add
    // just one.
    onLogin_.Raise(true);
    onLogin_.Raise(true);
    Seconds(61);
    EXPECT_EQ(inApp, 2);
    EXPECT_EQ(service_->TrackedTimeInApp(), 2);
}

TEST_F(TimeTrackingServiceTest, AMinuteInAMatchCountsAsPlayAndUse) {
    Frames(1);
    onLogin_.Raise(true);
    session::GameMode::GameStart.Raise();
    Seconds(61);
    // Unlike use of the app, play earns no minute at its start, so the same 61 seconds give 1 here
    // and 2 in the app.
    EXPECT_EQ(inGame, 1);
    EXPECT_EQ(service_->TrackedTimeInGame(), 1);
    EXPECT_EQ(service_->TrackedTimeInApp(), 2);
    session::GameMode::GameStop.Raise();
    Seconds(60);
    EXPECT_EQ(inApp, 2);
    EXPECT_EQ(inGame, 1);
}

TEST_F(TimeTrackingServiceTest, NoMinutesBeforeTheFirstLogin) {
    Seconds(130);
    EXPECT_EQ(service_->TrackedTimeInApp(), 0);
    EXPECT_FALSE(service_->Running());
}

}  // namespace
}  // namespace progression
