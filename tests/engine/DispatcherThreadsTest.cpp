#include "engine/Dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace engine {
namespace {

// Several threads post while the main thread drains: nothing is lost, nothing runs twice, and
// each thread's work runs in the order it was posted.
TEST(DispatcherThreadsTest, PostsFromManyThreadsWhileDraining) {
    Dispatcher dispatcher;
    constexpr int kThreads = 6, kEach = 2000;
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> finishedThreads{0};
    {
        std::vector<std::jthread> posters;
        for (int t = 0; t < kThreads; ++t) {
            posters.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i)
                    dispatcher.Post([&seen, t, i] { seen[t].push_back(i); });
                ++finishedThreads;
            });
        }
        while (finishedThreads < kThreads)
            dispatcher.Drain();
    }
    dispatcher.Drain();
    EXPECT_EQ(dispatcher.Pending(), 0u);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kEach)) << t;
        for (int i = 0; i < kEach; ++i)
            ASSERT_EQ(seen[t][i], i);
    }
}

TEST(DispatcherThreadsTest, WorkPostedWhileDrainingRunsOnTheNextDrain) {
    Dispatcher dispatcher;
    int runs = 0;
    dispatcher.Post([&] {
        ++runs;
        dispatcher.Post([&] { ++runs; });
    });
    EXPECT_EQ(dispatcher.Drain(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(dispatcher.Drain(), 1u);
    EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace engine
