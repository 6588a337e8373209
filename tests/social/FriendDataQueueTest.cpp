/*
 * Checks that friend data is fetched one friend at a time and written into the friend list. The
 * queue asks a HeldSource, which keeps the callback until the test calls Answer, so a test can
 * change the list or the queue while a fetch is out. An answer updates the friend found under its
 * id, may raise OnDataReceived and lets the next fetch begin.
 */
#include <map>

#include <gtest/gtest.h>

#include "social/FriendDataQueue.h"

namespace social {
namespace {

// Keeps every fetch until the test answers it.
FriendData Data(int64_t score, int64_t rank) {
    FriendData data;
    data.Score = score;
    data.Rank = rank;
    return data;
}

// There is room for one callback only, which is enough because the queue never has two fetches
// out.
struct HeldSource : FriendDataSource {
    void Fetch(const std::string& id,
               std::function<void(std::optional<FriendData>)> done) override {
        asked.push_back(id);
        pending = std::move(done);
    }
    void Answer(std::optional<FriendData> data) {
        // The callback may start the next fetch, which fills pending again. It is therefore moved
        // out and cleared before the call; clearing afterwards would lose the new one.
        auto done = std::move(pending);
        pending = nullptr;
        done(std::move(data));
    }
    std::vector<std::string> asked;
    std::function<void(std::optional<FriendData>)> pending;
};

struct DataQueue : ::testing::Test {
    std::map<std::string, Friend> friends{{"A", {"A", "Ana"}}, {"B", {"B", "Bo"}}};
    HeldSource source;
    // Friends are looked up by id and may be gone, which gives nullptr. The queue is declared
    // after the source and the map it uses.
    FriendDataQueue queue{source, [this](const std::string& id) -> Friend* {
                              auto it = friends.find(id);
                              return it == friends.end() ? nullptr : &it->second;
                          }};
    std::vector<std::string> received;
    engine::Subscription sub =
        queue.OnDataReceived.Subscribe([this](Friend& f) { received.push_back(f.PlayFabId); });
};

TEST_F(DataQueue, FetchesOneFriendAtATimeInOrder) {
    queue.RequestLeaderboard("A");
    queue.RequestLeaderboard("B");
    EXPECT_EQ(source.asked, (std::vector<std::string>{"A"}));
    FriendData first = Data(120, 7);
    first.avatarSelection = "avatar_3";
    source.Answer(first);
    EXPECT_EQ(friends["A"].Score, 120);
    EXPECT_EQ(friends["A"].Rank, 7);
    EXPECT_EQ(friends["A"].avatarSelection, "avatar_3");
    EXPECT_EQ(source.asked, (std::vector<std::string>{"A", "B"}));
    source.Answer(Data(5, 40));
    EXPECT_EQ(received, (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(queue.RequestRunning());
}

TEST_F(DataQueue, SkipsIdsThatLeftTheListAndNeverQueuesInvalid) {
    queue.RequestLeaderboard("A");
    queue.RequestLeaderboard("INVALID");
    queue.RequestLeaderboard("");
    queue.RequestLeaderboard("GONE");
    queue.RequestLeaderboard("B");
    EXPECT_EQ(queue.Callbacks().size(), 2u);
    // Even an empty answer moves the queue on. GONE is not in the map, so the next fetch is for B.
    source.Answer(std::nullopt);
    EXPECT_EQ(source.asked, (std::vector<std::string>{"A", "B"}));
}

TEST_F(DataQueue, DropsTheAnswerForAFriendWhoIsGone) {
    queue.RequestLeaderboard("A");
    queue.RequestLeaderboard("B");
    friends.erase("A");
    source.Answer(Data(99, 1));
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(source.asked.back(), "B");  // the queue goes on
}

TEST_F(DataQueue, FailedReadsKeepTheOldValuesAndGoOn) {
    friends["A"].Rank = 3;
    queue.RequestLeaderboard("A");
    queue.RequestLeaderboard("B");
    source.Answer(Data(50, -1));  // score read, rank unknown
    EXPECT_EQ(friends["A"].Score, 50);
    // A rank of -1 doesn't overwrite the known 3, while the score of the same answer is taken.
    EXPECT_EQ(friends["A"].Rank, 3);
    source.Answer(std::nullopt);
    EXPECT_EQ(friends["B"].Score, -1);
    // Neither the half-read answer for A nor the empty one for B counts as received.
    EXPECT_TRUE(received.empty());
    EXPECT_FALSE(queue.RequestRunning());
}

TEST_F(DataQueue, ClearDropsTheAnswerStillOut) {
    queue.RequestLeaderboard("A");
    queue.RequestLeaderboard("B");
    // Taking the callback out of the source allows it to be called after Clear, like a reply that
    // was already on its way.
    auto late = std::move(source.pending);
    queue.Clear();
    late(Data(1, 1));
    EXPECT_TRUE(received.empty());
    // Clear also dropped the waiting B, so the late answer must not start its fetch.
    EXPECT_EQ(source.asked.size(), 1u);
    queue.RequestLeaderboard("B");
    EXPECT_EQ(source.asked.back(), "B");
}

}  // namespace
}  // namespace social
