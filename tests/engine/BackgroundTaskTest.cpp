/*
 * Checks how background work hands back its result: the work runs on another thread, and the
 * callback gets the task id and value only when the dispatcher is drained. A cancelled or replaced
 * task, or one whose work throws, delivers nothing. The tests drain by hand, which lets them place
 * a cancel before or after the result is posted.
 */
#include "engine/tasks/BackgroundTask.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "PumpUntil.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using testing::PumpUntil;

TEST(BackgroundTaskTest, ResultArrivesOnTheDispatcherWithTheTaskId) {
    Dispatcher dispatcher;
    const auto mainThread = std::this_thread::get_id();
    std::thread::id workedOn, deliveredOn;
    std::optional<std::pair<TaskId, int>> got;
    auto task = BackgroundTask::Start(
        [&](std::stop_token) {
            workedOn = std::this_thread::get_id();
            return 42;
        },
        [&](TaskId id, int value) {
            deliveredOn = std::this_thread::get_id();
            got.emplace(id, value);
        },
        dispatcher);
    // Holds even if the worker is already done, because a task stays active until its result is
    // delivered and nothing has been drained yet.
    EXPECT_TRUE(task.Active());
    ASSERT_TRUE(PumpUntil(dispatcher, [&] { return got.has_value(); }));
    EXPECT_EQ(got->first, task.Id());
    EXPECT_EQ(got->second, 42);
    EXPECT_NE(workedOn, mainThread);
    EXPECT_EQ(deliveredOn, mainThread);
    EXPECT_FALSE(task.Active());
}

TEST(BackgroundTaskTest, CancelledTaskStopsAndNeverDelivers) {
    Dispatcher dispatcher;
    int delivered = 0;
    // Atomic because the worker writes it and the test thread reads it.
    std::atomic<bool> sawStop{false};
    auto task = BackgroundTask::Start(
        [&](std::stop_token stop) {
            // Only a stop request ends this loop, so WorkFinished below also shows that Cancel
            // reached the token.
            while (!stop.stop_requested())
                std::this_thread::sleep_for(1ms);
            sawStop = true;
            return 1;
        },
        [&](TaskId, int) { ++delivered; }, dispatcher);
    task.Cancel();
    EXPECT_FALSE(task.Active());
    ASSERT_TRUE(PumpUntil(dispatcher, [&] { return task.WorkFinished(); }));
    EXPECT_TRUE(sawStop);
    // Gives a result posted despite the cancel its chance to arrive; without this the zero below
    // would prove little.
    dispatcher.Drain();
    EXPECT_EQ(delivered, 0);
}

TEST(BackgroundTaskTest, ResultPostedBeforeCancelIsDropped) {
    Dispatcher dispatcher;
    int delivered = 0;
    auto task =
        BackgroundTask::Start([](std::stop_token) {}, [&](TaskId) { ++delivered; }, dispatcher);
    // Waits without pumping, so the completion stays queued and Cancel falls between posting and
    // delivery.
    while (!task.WorkFinished())
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(dispatcher.Pending(), 1u);
    task.Cancel();
    dispatcher.Drain();
    EXPECT_EQ(delivered, 0);
}

TEST(BackgroundTaskTest, ReplacingATaskCancelsTheOldOneAndIdsDiffer) {
    Dispatcher dispatcher;
    std::vector<TaskId> delivered;
    auto slow = [](std::stop_token stop) {
        while (!stop.stop_requested())
            std::this_thread::sleep_for(1ms);
        return 0;
    };
    auto record = [&](TaskId id, int) { delivered.push_back(id); };
    BackgroundTask task = BackgroundTask::Start(slow, record, dispatcher);
    const TaskId first = task.Id();
    // Assigning over a running task must cancel it, since slow returns only on a stop request. Its
    // 0 must not reach record.
    task = BackgroundTask::Start([](std::stop_token) { return 1; }, record, dispatcher);
    EXPECT_NE(task.Id(), first);
    ASSERT_TRUE(PumpUntil(dispatcher, [&] { return !delivered.empty(); }));
    dispatcher.Drain();
    EXPECT_EQ(delivered, std::vector<TaskId>{task.Id()});
}

TEST(BackgroundTaskTest, ThrowingWorkIsLoggedAndDeliversNothing) {
    Dispatcher dispatcher;
    std::vector<std::string> errors;
    LogSinkScope sink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error)
            errors.emplace_back(line);
    });
    int delivered = 0;
    {
        // The checks after this scope do not wait for the worker, so they rely on the task's
        // destruction to let the work finish first.
        auto task =
            BackgroundTask::Start([](std::stop_token) -> int { throw std::runtime_error("boom"); },
                                  [&](TaskId, int) { ++delivered; }, dispatcher);
    }
    dispatcher.Drain();
    EXPECT_EQ(delivered, 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Background task failed: boom");
}

}  // namespace
}  // namespace engine
