/*
 * Exercises a queue of analytics events kept on disk, each case in a directory of its own. Events
 * go in as JSON lines, NextBatch hands out the oldest ones under an id, and Commit moves past
 * them. Until that commit the same batch comes back, even from a new queue object, so a server can
 * recognise a repeat by its id. The cases cover this cycle, then torn lines, clearing and an
 * offset beyond the file.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/AtomicFile.h"
#include "platform/AnalyticsQueue.h"

namespace platform {
namespace {

using nlohmann::json;

json Event(int n) {
    return {{"EventName", "game_start_1_Singleplayer"}, {"Timestamp", n}};
}

// The timestamp carries the event's number, so comparing these lists checks both which events came
// and their order.
std::vector<int> Stamps(const AnalyticsQueue::Batch& batch) {
    std::vector<int> out;
    for (const json& event : batch.events)
        out.push_back(event["Timestamp"]);
    return out;
}

class AnalyticsQueueTest : public ::testing::Test {
  protected:
    // The process id and the test name keep runs side by side out of each other's files;
    // remove_all clears what an earlier run under the same name left.
    AnalyticsQueueTest()
        : dir_(std::filesystem::temp_directory_path() /
               ("analytics-queue-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~AnalyticsQueueTest() override { std::filesystem::remove_all(dir_); }

    void Append(AnalyticsQueue& queue, int from, int to) {
        std::vector<json> events;
        for (int n = from; n <= to; ++n)
            events.push_back(Event(n));
        ASSERT_TRUE(queue.Append(events));
    }

    std::filesystem::path dir_;
};

TEST_F(AnalyticsQueueTest, BatchesFollowTheFileAndCommittedOnesAreNotSentAgain) {
    AnalyticsQueue queue(dir_);
    EXPECT_FALSE(queue.NextBatch(10));
    Append(queue, 1, 5);
    auto first = queue.NextBatch(3);
    ASSERT_TRUE(first);
    EXPECT_EQ(Stamps(*first), (std::vector<int>{1, 2, 3}));
    ASSERT_TRUE(queue.Commit(*first));
    // Five events in batches of three give 1 to 3, then 4 and 5: a batch may be smaller than the
    // limit.
    auto second = queue.NextBatch(3);
    ASSERT_TRUE(second);
    EXPECT_EQ(Stamps(*second), (std::vector<int>{4, 5}));
    EXPECT_NE(second->id, first->id);
    ASSERT_TRUE(queue.Commit(*second));
    EXPECT_FALSE(queue.NextBatch(3));
    // Everything sent: the file starts again, and new events follow as before.
    EXPECT_EQ(std::filesystem::file_size(queue.EventsFile()), 0u);
    Append(queue, 6, 6);
    EXPECT_EQ(Stamps(*queue.NextBatch(3)), (std::vector<int>{6}));
}

TEST_F(AnalyticsQueueTest, AnUnansweredBatchIsSentAgainAsItWas) {
    AnalyticsQueue queue(dir_);
    Append(queue, 1, 2);
    auto sent = queue.NextBatch(10);
    ASSERT_TRUE(sent);
    // More events while the answer is out, then the send fails: the same batch goes again.
    Append(queue, 3, 4);
    // Four events wait and ten are allowed, yet just the two of the open batch may come back. With
    // 3 and 4 added under the old id, a server could drop them as a repeat.
    auto again = queue.NextBatch(10);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, sent->id);
    EXPECT_EQ(Stamps(*again), (std::vector<int>{1, 2}));
    ASSERT_TRUE(queue.Commit(*again));
    EXPECT_EQ(Stamps(*queue.NextBatch(10)), (std::vector<int>{3, 4}));
}

TEST_F(AnalyticsQueueTest, ACrashBetweenSendAndCommitSendsTheSameBatchId) {
    std::string id;
    {
        AnalyticsQueue queue(dir_);
        Append(queue, 1, 3);
        id = queue.NextBatch(10)->id;
        // The program ends here: the server may have the batch, the commit never happened.
    }
    AnalyticsQueue restarted(dir_);
    auto batch = restarted.NextBatch(10);
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->id, id) << "the server recognises it and keeps it once";
    EXPECT_EQ(Stamps(*batch), (std::vector<int>{1, 2, 3}));
    // A commit of an older batch (a late answer) changes nothing.
    AnalyticsQueue::Batch stale = *batch;
    // The events stay the same here, so the id alone decides.
    stale.id = "another";
    EXPECT_FALSE(restarted.Commit(stale));
    EXPECT_TRUE(restarted.Commit(*batch));
}

TEST_F(AnalyticsQueueTest, ATornLastLineIsDroppedAndDamagedLinesAreSkipped) {
    {
        std::ofstream out(dir_ / "analytics.jsonl", std::ios::binary);
        // The last event has no newline. Append must not join event 3 to that fragment, or the
        // line would not parse and 3 would be missing below.
        out << Event(1).dump() << "\nnot json\n" << Event(2).dump() << "\n{\"EventName\":\"ga";
    }
    AnalyticsQueue queue(dir_);
    Append(queue, 3, 3);
    auto batch = queue.NextBatch(10);
    ASSERT_TRUE(batch);
    EXPECT_EQ(Stamps(*batch), (std::vector<int>{1, 2, 3}));
}

TEST_F(AnalyticsQueueTest, ClearDropsEverythingUnsent) {
    AnalyticsQueue queue(dir_);
    Append(queue, 1, 3);
    // Opens a batch first, so Clear has to drop that batch as well as the events behind it.
    ASSERT_TRUE(queue.NextBatch(1));
    queue.Clear();
    EXPECT_FALSE(queue.NextBatch(10));
    Append(queue, 4, 4);
    EXPECT_EQ(Stamps(*queue.NextBatch(10)), (std::vector<int>{4}));
}

TEST_F(AnalyticsQueueTest, AnOffsetPastTheEndMeansTheFileStartedAgain) {
    AnalyticsQueue queue(dir_);
    Append(queue, 1, 2);
    // Two short lines are far less than 99999 bytes, so both events have to be read from the start
    // of the file.
    ASSERT_TRUE(engine::WriteFileAtomically(dir_ / "analytics-sent.json", "{\"offset\": 99999}"));
    EXPECT_EQ(Stamps(*queue.NextBatch(10)), (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace platform
