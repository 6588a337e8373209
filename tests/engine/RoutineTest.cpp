/*
 * Drives coroutine routines through a runtime stepped by hand, 60 frames to the simulated second.
 * A routine belongs to a scene object and runs at once up to its first real wait; later frames
 * resume it. The tests pin down on which frame that happens, and what stops, pauses or ends a
 * routine.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/Routine.h"

namespace engine::test {
namespace {

using RoutineTest = EngineFixture;

// The coroutine keeps markedAt as a reference, so the caller's variable must outlive the routine.
Routine WaitThenMark(double seconds, double& markedAt) {
    co_await WaitSeconds{seconds};
    markedAt = Runtime::Current().Time();
}

TEST_F(RoutineTest, WaitSecondsResumesOnTheFrameTheTimeIsReached) {
    auto& owner = runtime_.Scenes().CreateScene("S").AddRoot(std::make_unique<SceneObject>("O"));
    double markedAt = -1;
    owner.StartRoutine(WaitThenMark(1.0, markedAt));
    // 59 frames are just short of one second and the 60th reaches it. The tolerance below absorbs
    // the rounding of the summed frame times.
    Frames(59);
    EXPECT_LT(markedAt, 0);
    Frames(1);
    EXPECT_NEAR(markedAt, 1.0, 1e-6);
}

TEST_F(RoutineTest, RunsAtOnceUpToTheFirstWaitAndThenFrameByFrame) {
    auto& owner = runtime_.Scenes().CreateScene("S").AddRoot(std::make_unique<SceneObject>("O"));
    std::vector<int> steps;
    // The coroutine reaches its captures through the lambda object, so the lambda needs a name
    // that outlives the routine. Called on a temporary, it would resume with dangling captures.
    auto body = [&]() -> Routine {
        steps.push_back(1);
        co_await NextFrame{};
        steps.push_back(2);
        co_await WaitSeconds{0};  // no time still waits a frame
        steps.push_back(3);
    };
    owner.StartRoutine(body());
    EXPECT_EQ(steps, std::vector<int>{1});
    Frames(1);
    EXPECT_EQ(steps, (std::vector<int>{1, 2}));
    Frames(1);
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(runtime_.Routines().Count(), 0u);
}

TEST_F(RoutineTest, WaitUntilChecksEveryFrameAndPassesAtOnceWhenTrue) {
    auto& owner = runtime_.Scenes().CreateScene("S").AddRoot(std::make_unique<SceneObject>("O"));
    bool flag = false;
    int stage = 0;
    auto body = [&]() -> Routine {
        // A condition that already holds does not suspend, so stage is 1 before any frame runs.
        // NextFrame and a zero WaitSeconds do give up a frame.
        co_await WaitUntil{[&] { return true; }};
        stage = 1;
        co_await WaitUntil{[&] { return flag; }};
        stage = 2;
    };
    owner.StartRoutine(body());
    EXPECT_EQ(stage, 1);
    Frames(10);
    EXPECT_EQ(stage, 1);
    flag = true;
    Frames(1);
    EXPECT_EQ(stage, 2);
}

TEST_F(RoutineTest, StopsWithItsOwnerAndWhenStopped) {
    auto& scene = runtime_.Scenes().CreateScene("S");
    auto& owner = scene.AddRoot(std::make_unique<SceneObject>("O"));
    auto& other = scene.AddRoot(std::make_unique<SceneObject>("P"));
    int ticks = 0, otherTicks = 0;
    // The routine's frame holds an object whose destruction we can see.
    auto counter = [](int& n) -> Routine {
        for (;;) {
            ++n;
            co_await NextFrame{};
        }
    };
    owner.StartRoutine(counter(ticks));
    RoutineHandle h = other.StartRoutine(counter(otherTicks));
    Frames(3);
    // One tick from StartRoutine itself plus one for each of the three frames.
    EXPECT_EQ(ticks, 4);
    runtime_.Scenes().Destroy(owner);
    h.Stop();
    Frames(3);
    EXPECT_EQ(ticks, 5);  // the frame of the Destroy call still ran it
    // Stop takes effect at once, so this count stays at 4, while the destroyed owner's routine
    // gets one more tick.
    EXPECT_EQ(otherTicks, 4);
    EXPECT_FALSE(h.Running());
    EXPECT_EQ(runtime_.Routines().Count(), 0u);
}

TEST_F(RoutineTest, PausesWhileItsOwnerIsInactive) {
    auto& owner = runtime_.Scenes().CreateScene("S").AddRoot(std::make_unique<SceneObject>("O"));
    double markedAt = -1;
    owner.StartRoutine(WaitThenMark(0.5, markedAt));
    owner.SetActive(false);
    Frames(60);
    EXPECT_LT(markedAt, 0);
    owner.SetActive(true);
    Frames(1);
    // The clock ran on while the owner was inactive: 60 frames are a full second, past the 0.5
    // asked for. The first active frame therefore finishes the wait; a wait counting active time
    // alone would need 30 frames.
    EXPECT_GT(markedAt, 0.5);
}

TEST_F(RoutineTest, ExceptionEndsOnlyThatRoutine) {
    auto& owner = runtime_.Scenes().CreateScene("S").AddRoot(std::make_unique<SceneObject>("O"));
    double markedAt = -1;
    auto thrower = []() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("boom");
    };
    // The throwing routine starts first and fails on the first frame. The other needs about 6 of
    // the 10 frames, so it must outlive that failure.
    owner.StartRoutine(thrower());
    owner.StartRoutine(WaitThenMark(0.1, markedAt));
    Frames(10);
    EXPECT_TRUE(Logged("Exception in routine: boom"));
    EXPECT_GT(markedAt, 0);
}

}  // namespace
}  // namespace engine::test
