// Writes that read before they write, racing on one database: two servers' score functions on
// one PostgreSQL database, taking one another's players' submissions at the same moment, still
// leave rank buckets that add up to a recount of the stored scores and lose no submission; and
// changes of one friend pair, from one store or two, each build on the one before.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <map>
#include <thread>

#include "StoreFixture.h"
#include "db/ChangeHub.h"
#include "db/Functions.h"
#include "progress/EntryString.h"
#include "progress/Progress.h"

namespace servertest {
namespace {

using nlohmann::json;
using namespace server;

constexpr store::UnixMs kNow = 1767225600000;

// One server's scoring on a store of its own, following the others' writes.
struct Instance {
    explicit Instance(std::unique_ptr<store::Store> opened)
        : store(std::move(opened)), hub(*store), progress(*store, hub, {}, [] { return kNow; }) {
        progress.Load();
        progress.Register(functions);
        store->HearOthers({[this](const std::string& path) { progress.Heard(path); }, {}, {}});
    }
    ~Instance() { store->HearOthers({}); }

    // The error text, empty when the call was done.
    std::string Call(const std::string& name, const std::string& id, const json& data) {
        store::Session caller;
        caller.playFabId = id;
        db::FunctionContext context{caller, *store, hub};
        try {
            functions.Call(name, context, data);
            return "";
        } catch (const std::exception& e) {
            return e.what();
        }
    }
    std::string Submit(const std::string& id, std::int64_t total) {
        return Call("UpdateScore", id,
                    {{"score", progress::EntryString(total, kNow)}, {"RuleSet", 1}});
    }

    std::unique_ptr<store::Store> store;
    db::ChangeHub hub;
    progress::Progress progress;
    db::Functions functions;
};

std::string PlayerId(int i) {
    return "a" + std::to_string(100 + i);
}

// Every player wins `wins` English matches against one who only loses.
void RecordWins(store::Store& store, int players, int wins) {
    for (int p = 0; p < players; ++p)
        for (int w = 0; w < wins; ++w) {
            store::MatchUpdate u;
            u.match.id = "M" + std::to_string(p) + "_" + std::to_string(w);
            u.match.ruleSet = "English";
            u.outcome = store::Outcome{u.match.id, "English", {PlayerId(p), "f00"}, PlayerId(p),
                                       "board",    30,        kNow - 1000 + w};
            store.SaveMatch(u);
        }
}

// The stored buckets against the stored scores: per score the players holding it, per bucket
// the sum of its counts, and every held score in a bucket.
void ExpectBucketsAreARecount(store::Store& store, std::size_t players) {
    std::map<std::int64_t, std::int64_t> held;
    const auto scores = store.ReadTree("all_scores");
    for (auto& [id, record] : scores.items())
        if (auto score = progress::EntryScore(record.value("score", json())))
            ++held[*score];
    progress::RankBuckets buckets;
    buckets.Load(store.ReadTree("ranks/en/meta"), store.ReadTree("ranks/en/buckets"));
    std::int64_t counted = 0;
    std::map<std::int64_t, std::int64_t> inBuckets;
    for (auto& [min, b] : buckets.Buckets()) {
        std::int64_t sum = 0;
        for (auto& [score, count] : b.players) {
            EXPECT_EQ(count, held.count(score) ? held[score] : 0) << "score " << score;
            inBuckets[score] += count;
            sum += count;
        }
        EXPECT_EQ(sum, b.counter) << "bucket " << b.index;
        counted += b.counter;
    }
    EXPECT_EQ(counted, static_cast<std::int64_t>(players));
    for (auto& [score, count] : held)
        EXPECT_EQ(inBuckets[score], count) << "score " << score;
}

TEST_P(SharedStoreTest, ScoresSubmittedThroughTwoServersAtOnceKeepTheBucketsARecount) {
    constexpr int kPlayers = 24, kWins = 6, kThreads = 8;
    Instance first(Open(4)), second(Open(4));
    RecordWins(*first.store, kPlayers, kWins);
    Instance* instances[] = {&first, &second};
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // A player's submissions one after the other, alternating the servers.
            for (int w = 1; w <= kWins; ++w)
                for (int p = t; p < kPlayers; p += kThreads) {
                    auto error = instances[(p + w) % 2]->Submit(PlayerId(p), 2 * w);
                    if (!error.empty() && failures++ < 5)
                        ADD_FAILURE() << PlayerId(p) << " " << 2 * w << ": " << error;
                }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    auto reader = Open(1);
    for (int p = 0; p < kPlayers; ++p)
        EXPECT_EQ(progress::EntryScore(reader->ReadTree("all_scores/" + PlayerId(p) + "/score")),
                  2 * kWins)
            << PlayerId(p);
    ExpectBucketsAreARecount(*reader, kPlayers);
}

// Each server writes only the members its call changes, and a record's defaults only where
// nothing is stored yet: a name set through one server and statistics and an avatar through the
// other, at the same moment, all stay.
TEST_P(SharedStoreTest, NameAndStatisticsSetThroughTwoServersAtOnceKeepEachOthersMembers) {
    constexpr int kPlayers = 60;
    Instance first(Open(4)), second(Open(4));
    std::barrier together(2);  // both calls of a player start at the same moment
    std::thread names([&] {
        for (int p = 0; p < kPlayers; ++p) {
            together.arrive_and_wait();
            EXPECT_EQ(first.Call("UpdateName", PlayerId(p), {{"name", "N" + std::to_string(p)}}),
                      "");
        }
    });
    std::thread statistics([&] {
        for (int p = 0; p < kPlayers; ++p) {
            together.arrive_and_wait();
            EXPECT_EQ(second.Call("UpdatePlayerStatistics", PlayerId(p),
                                  {{"wins", "3_0_1_12"}, {"winStreak", 2}}),
                      "");
            EXPECT_EQ(second.Call("UpdateAvatar", PlayerId(p), {{"avatar", "7"}}), "");
        }
    });
    names.join();
    statistics.join();
    auto reader = Open(1);
    for (int p = 0; p < kPlayers; ++p) {
        auto record = reader->ReadTree("player_statistics/" + PlayerId(p));
        EXPECT_EQ(record["wins"], "3_0_1_12") << PlayerId(p);
        EXPECT_EQ(record["winStreak"], 2) << PlayerId(p);
        EXPECT_EQ(record["avatar"], "7") << PlayerId(p);
        EXPECT_EQ(record["draws"], "0_0_0_0") << PlayerId(p);  // a default
        EXPECT_EQ(reader->ReadTree("all_scores/" + PlayerId(p)),
                  (json{{"name", "N" + std::to_string(p)}, {"avatar", "7"}, {"badge", 0}}))
            << PlayerId(p);
    }
}

class RelationRaceTest : public StoreTest {};

// Each change counts one up from the relation as stored, so a change decided on a stale read
// loses a count.
TEST_P(RelationRaceTest, ChangesOfOnePairAtOnceEachBuildOnTheLast) {
    constexpr int kThreads = 8, kChanges = 25;
    auto first = Open(4);
    auto second = GetParam() == StoreKind::Postgres ? Open(4) : nullptr;
    const std::array<std::string, 2> pair = {"P1", "P2"};
    auto countUp = [&](const std::optional<store::FriendRelation>& stored) {
        store::RelationWrite write{store::RelationWrite::Kind::Save, {}};
        write.relation.players = pair;
        if (stored) {
            write.relation = *stored;
            ++write.relation.inviteSent;
        }
        return write;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            auto& store = t % 2 && second ? *second : *first;
            for (int c = 0; c < kChanges; ++c)
                store.ChangeRelation(pair, countUp);
        });
    for (auto& thread : threads)
        thread.join();
    auto relation = first->FindRelation(pair);
    ASSERT_TRUE(relation);
    EXPECT_EQ(relation->inviteSent, kThreads * kChanges - 1);
    // A decision to write nothing leaves the pair alone; one to delete removes it.
    using Stored = std::optional<store::FriendRelation>;
    first->ChangeRelation(pair, [](const Stored&) { return store::RelationWrite{}; });
    EXPECT_EQ(first->FindRelation(pair), relation);
    first->ChangeRelation(pair, [](const Stored&) {
        return store::RelationWrite{store::RelationWrite::Kind::Delete, {}};
    });
    EXPECT_FALSE(first->FindRelation(pair));
}

}  // namespace

CHECKERS_STORE_SUITE(RelationRaceTest);

}  // namespace servertest
