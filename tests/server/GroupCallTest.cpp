// Calls sent to the database in batches: each caller gets its own answer, never one of a batch
// that was sent before it called (a read must see the writes answered before it), no more
// batches run at once than allowed, and a failed batch fails its callers alone.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "store/GroupCall.h"

namespace servertest {
namespace {

using server::store::GroupCall;

// Records when each call began and when each batch was sent, on one clock.
struct Timeline {
    std::atomic<int> clock{0};
    std::mutex mutex;
    std::map<std::string, int> called;   // key → when its call began
    std::vector<std::string> misplaced;  // keys in a batch sent before they were called
    std::atomic<int> running{0}, mostRunning{0};
};

TEST(GroupCallTest, EachCallerGetsItsOwnAnswerFromABatchSentAfterItCalled) {
    Timeline t;
    GroupCall<std::string, std::string> calls(2, [&](const std::vector<std::string>& keys) {
        int sent = t.clock++;
        int now = ++t.running;
        for (int most = t.mostRunning;
             now > most && !t.mostRunning.compare_exchange_weak(most, now);)
            ;
        {
            std::lock_guard lock(t.mutex);
            for (auto& key : keys)
                if (t.called.at(key) > sent)
                    t.misplaced.push_back(key);
        }
        std::this_thread::yield();
        --t.running;
        std::vector<std::string> answers;
        for (auto& key : keys)
            answers.push_back(key + "!");
        return answers;
    });
    std::vector<std::thread> callers;
    std::atomic<int> wrong{0};
    for (int c = 0; c < 8; ++c)
        callers.emplace_back([&, c] {
            for (int i = 0; i < 200; ++i) {
                auto key = std::to_string(c) + "/" + std::to_string(i);
                {
                    std::lock_guard lock(t.mutex);
                    t.called[key] = t.clock++;
                }
                if (calls.Call(key) != key + "!")
                    ++wrong;
            }
        });
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(t.misplaced.empty()) << t.misplaced.front();
    EXPECT_LE(t.mostRunning, 2);
}

TEST(GroupCallTest, AFailedBatchFailsItsCallersAndTheNextBatchRuns) {
    GroupCall<std::string, int> calls(1, [](const std::vector<std::string>& keys) {
        for (auto& key : keys)
            if (key == "bad")
                throw std::runtime_error("the database went away");
        return std::vector<int>(keys.size(), 7);
    });
    EXPECT_THROW(calls.Call("bad"), std::runtime_error);
    EXPECT_EQ(calls.Call("good"), 7);
}

TEST(GroupCallTest, ABatchAnsweringTooFewValuesFailsInsteadOfAnsweringWrongly) {
    GroupCall<std::string, int> calls(
        1, [](const std::vector<std::string>&) { return std::vector<int>{}; });
    EXPECT_THROW(calls.Call("a"), std::logic_error);
}

}  // namespace
}  // namespace servertest
