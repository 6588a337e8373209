// The score buckets against a plain recount of random score changes.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "db/Query.h"
#include "progress/RankBuckets.h"

namespace {

using server::progress::RankBuckets;
using Buckets = std::map<std::int64_t, RankBuckets::Bucket>;

// The client's rank: one plus the players of every bucket whose lowest score is above, plus the
// distinct held scores above it in its own bucket (none when that bucket has under two entries).
std::int64_t ClientRank(const Buckets& buckets, std::int64_t score) {
    std::int64_t rank = 1;
    const RankBuckets::Bucket* own = nullptr;
    for (auto& [min, b] : buckets) {
        if (b.min > score)
            rank += b.counter;
        if (b.min <= score && score <= b.max)
            own = &b;
    }
    if (score == 0 || !own || own->players.size() < 2)
        return rank;
    for (auto& [s, players] : own->players)
        if (s > score && players != 0)
            ++rank;
    return rank;
}

std::int64_t TrueRank(const std::map<std::string, std::int64_t>& scores, std::int64_t score) {
    std::int64_t rank = 1;
    for (auto& [id, s] : scores)
        rank += s > score;
    return rank;
}

void ExpectConsistent(const RankBuckets& ranks, const std::map<std::string, std::int64_t>& scores) {
    std::map<std::int64_t, std::int64_t> held;
    for (auto& [id, s] : scores)
        ++held[s];
    std::int64_t players = 0, lastMax = -1;
    for (auto& [min, b] : ranks.Buckets()) {
        ASSERT_EQ(min, b.min);
        ASSERT_LE(b.min, b.max);
        ASSERT_GT(b.min, lastMax) << "ranges overlap";
        lastMax = b.max;
        std::int64_t sum = 0;
        for (auto& [s, count] : b.players) {
            ASSERT_TRUE(s >= b.min && s <= b.max) << s << " outside bucket " << b.index;
            ASSERT_EQ(count, held.count(s) ? held[s] : 0) << "score " << s;
            sum += count;
        }
        ASSERT_EQ(sum, b.counter) << "bucket " << b.index;
        players += b.counter;
    }
    ASSERT_EQ(players, static_cast<std::int64_t>(scores.size()));
    for (auto& entry : held) {
        const auto& s = entry.first;
        ASSERT_TRUE(std::any_of(ranks.Buckets().begin(), ranks.Buckets().end(),
                                [&](auto& b) { return b.second.players.count(s); }))
            << "score " << s << " in no bucket";
    }
}

TEST(RankBucketsTest, RandomSubmissionsAddUpAndRankAsTheRecount) {
    std::mt19937 random(7);
    RankBuckets ranks;
    std::map<std::string, std::int64_t> scores;
    for (int step = 0; step < 5000; ++step) {
        auto id = "P" + std::to_string(random() % 400);
        std::optional<std::int64_t> from;
        if (scores.count(id))
            from = scores[id];
        std::int64_t to = from.value_or(0) + 1 + static_cast<std::int64_t>(random() % 2);
        if (random() % 50 == 0)
            to = static_cast<std::int64_t>(random() % 200);  // a jump anywhere, 0 included
        ranks.Move(from, to);
        scores[id] = to;
        if (step % 250 == 0)
            ExpectConsistent(ranks, scores);
    }
    ExpectConsistent(ranks, scores);
    for (std::int64_t s = 0; s <= 260; ++s)
        ASSERT_EQ(ClientRank(ranks.Buckets(), s), TrueRank(scores, s)) << "score " << s;
}

TEST(RankBucketsTest, TheStoredRecordsLoadToTheSameBuckets) {
    std::mt19937 random(11);
    RankBuckets ranks;
    std::map<std::string, std::int64_t> scores;
    for (int step = 0; step < 2000; ++step) {
        auto id = "P" + std::to_string(random() % 100);
        std::optional<std::int64_t> from;
        if (scores.count(id))
            from = scores[id];
        scores[id] = from.value_or(0) + 2;
        ranks.Move(from, scores[id]);
    }
    nlohmann::json meta, players;
    for (auto& [min, b] : ranks.Buckets()) {
        meta[RankBuckets::Key(b.index)] = ranks.MetaRecord(b.index);
        players[RankBuckets::Key(b.index)] = ranks.PlayersRecord(b.index);
    }
    RankBuckets loaded;
    loaded.Load(meta, players);
    ExpectConsistent(loaded, scores);
    // The list the server answers from memory is what the general ordered read gives.
    auto byKey = server::db::Query::Parse({{"orderBy", "\"$key\""}});
    EXPECT_EQ(loaded.MetaList(), byKey.Apply(meta).dump());
    EXPECT_EQ(RankBuckets().MetaList(), "null");
    // It goes on from where it was: new buckets take new indexes.
    loaded.Move(std::nullopt, 1);
    loaded.Move(std::nullopt, 1);
    std::set<int> indexes;
    for (auto& [min, b] : loaded.Buckets())
        EXPECT_TRUE(indexes.insert(b.index).second);
}

TEST(RankBucketsTest, AScoreHeldTwiceAboveTheLowestSplitsTheBucket) {
    RankBuckets ranks;
    ranks.Move(std::nullopt, 10);
    ranks.Move(std::nullopt, 12);
    ranks.Move(std::nullopt, 15);
    ASSERT_EQ(ranks.Buckets().size(), 1u);  // 12 and 15 joined the bucket of 10
    ranks.Move(std::nullopt, 12);
    ASSERT_EQ(ranks.Buckets().size(), 2u);
    EXPECT_EQ(ranks.Buckets().at(10).max, 11);
    EXPECT_EQ(ranks.Buckets().at(12).counter, 3);
    EXPECT_EQ(ClientRank(ranks.Buckets(), 10), 4);
    // Score 0 keeps a bucket of its own: its rank comes from the buckets above alone.
    ranks.Move(std::nullopt, 0);
    ranks.Move(std::nullopt, 1);
    EXPECT_EQ(ranks.Buckets().at(0).max, 0);
    EXPECT_EQ(ClientRank(ranks.Buckets(), 0), 6);
    EXPECT_TRUE(ranks.Move(12, 12).empty());
}

}  // namespace
