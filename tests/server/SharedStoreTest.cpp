// Several servers on one PostgreSQL database, each with a store of its own: what one writes the
// others hear of, tickets arriving at different servers pair exactly once, and calls of one match
// never overlap, whichever server takes them. Schema steps are applied once, and a database newer
// than the server is refused.
#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "StoreFixture.h"

namespace servertest {
namespace {

using namespace server::store;
using namespace std::chrono_literals;

// What a store heard from the others, waited for by the test.
class Heard {
  public:
    OutsideChanges Changes() {
        return {[this](const std::string& path) { Add("tree " + path); },
                [this](const std::array<std::string, 2>& p) { Add("pair " + p[0] + " " + p[1]); },
                [this](const std::string& player) { Add("name " + player); }};
    }
    bool WaitFor(const std::string& what) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return seen_.count(what) > 0; });
    }
    bool Saw(const std::string& what) {
        std::lock_guard lock(mutex_);
        return seen_.count(what) > 0;
    }

  private:
    void Add(const std::string& what) {
        std::lock_guard lock(mutex_);
        seen_.insert(what);
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::multiset<std::string> seen_;
};

void Sql(const std::string& url, const std::string& sql) {
    PGconn* conn = PQconnectdb(url.c_str());
    PGresult* r = PQexec(conn, sql.c_str());
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
}

TEST_P(SharedStoreTest, AWriteThroughOneServerReachesTheOthersButNotItself) {
    auto first = Open();
    auto second = Open();
    Heard firstHeard, secondHeard;
    first->HearOthers(firstHeard.Changes());
    second->HearOthers(secondHeard.Changes());
    // The listeners may start after the first writes: write until one is heard.
    for (int i = 0; i < 200 && !secondHeard.Saw("tree warm/up"); ++i) {
        first->WriteTree("warm/up", i);
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(secondHeard.WaitFor("tree warm/up"));
    Account a;
    a.playFabId = "P1";
    a.entityId = "E1";
    ASSERT_EQ(first->CreateAccount(a), WriteResult::Ok);
    first->PatchTree("users/P1", {{"name", "Ann"}});
    first->SetDisplayName("P1", "Ann");
    FriendRelation r;
    r.players = {"P1", "P2"};
    first->SaveRelation(r);
    EXPECT_TRUE(secondHeard.WaitFor("tree users/P1"));
    EXPECT_TRUE(secondHeard.WaitFor("name P1"));
    EXPECT_TRUE(secondHeard.WaitFor("pair P1 P2"));
    // Sent after the others: once it is heard, the first server has had every chance to hear
    // its own writes.
    second->WriteTree("done", true);
    ASSERT_TRUE(firstHeard.WaitFor("tree done"));
    EXPECT_FALSE(firstHeard.Saw("tree users/P1"));
    EXPECT_FALSE(firstHeard.Saw("name P1"));
}

// Until it hears the first write of the other, the store may not be listening yet.
void WaitUntilListening(Store& writer, Store& listener, Heard& heard) {
    listener.HearOthers(heard.Changes());
    for (int i = 0; i < 200 && !heard.Saw("tree warm/up"); ++i) {
        writer.WriteTree("warm/up", i);
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(heard.WaitFor("tree warm/up"));
}

// True once the session is refused, within the time a notification takes on a busy machine.
bool RefusedSoon(Store& store, const std::string& hash) {
    for (int i = 0; i < 400; ++i) {
        if (!store.FindSession(hash, 0))
            return true;
        std::this_thread::sleep_for(25ms);
    }
    return false;
}

TEST_P(SharedStoreTest, ASessionEndedOnOneServerIsRefusedByTheOther) {
    auto first = Open();
    auto second = Open();
    Heard heard;
    WaitUntilListening(*first, *second, heard);
    Account a;
    a.playFabId = "P1";
    a.entityId = "E1";
    ASSERT_EQ(first->CreateAccount(a), WriteResult::Ok);
    first->CreateSession({"t1", "e1", "P1", 1000, 2000});
    first->CreateSession({"t2", "e2", "P1", 1000, 2000});
    for (const char* hash : {"t1", "e1", "t2", "e2"})
        ASSERT_TRUE(second->FindSession(hash, 0)) << hash;  // a login on one is valid on the other
    first->DeleteLogin("t1");
    EXPECT_TRUE(RefusedSoon(*second, "t1"));
    EXPECT_TRUE(RefusedSoon(*second, "e1"));
    first->DeleteSessions("P1", "");
    EXPECT_TRUE(RefusedSoon(*second, "t2"));
    EXPECT_TRUE(RefusedSoon(*second, "e2"));
}

TEST_P(SharedStoreTest, TicketsArrivingAtTwoServersPairExactlyOnce) {
    auto first = Open(4);
    auto second = Open(4);
    constexpr int kPlayers = 40;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::vector<Ticket> answers;
    for (int i = 0; i < kPlayers; ++i) {
        threads.emplace_back([&, i] {
            auto& store = i % 2 ? *first : *second;
            const std::string id = "t" + std::to_string(i);
            MatchRecord ifPaired;
            ifPaired.id = "M-" + id;
            ifPaired.ruleSet = "Brazilian";
            auto stored = store.CreateTicket({id, "LiveQueue001", "P" + std::to_string(i), 1000 + i,
                                              1'000'000, TicketStatus::WaitingForMatch, "", ""},
                                             ifPaired);
            std::lock_guard lock(mutex);
            answers.push_back(stored);
        });
    }
    for (auto& t : threads)
        t.join();
    // Every match holds exactly the two tickets that name it, of its two members.
    std::map<std::string, std::vector<Ticket>> byMatch;
    int waiting = 0;
    for (int i = 0; i < kPlayers; ++i) {
        auto ticket = first->FindTicket("t" + std::to_string(i));
        ASSERT_TRUE(ticket);
        if (ticket->status == TicketStatus::WaitingForMatch)
            ++waiting;
        else
            byMatch[ticket->matchId].push_back(*ticket);
    }
    EXPECT_EQ(waiting, 0);  // tickets of one queue never miss each other
    EXPECT_EQ(byMatch.size(), kPlayers / 2u);
    for (auto& [id, tickets] : byMatch) {
        ASSERT_EQ(tickets.size(), 2u) << id;
        auto members = second->FindMatch(id)->members;
        std::set<std::string> players{tickets[0].playFabId, tickets[1].playFabId};
        EXPECT_EQ(players, (std::set<std::string>{members[0], members[1]})) << id;
    }
}

TEST_P(SharedStoreTest, CallsOfOneMatchOnTwoServersNeverOverlap) {
    auto first = Open(4);
    auto second = Open(4);
    MatchUpdate start;
    start.match.id = "M1";
    start.match.ruleSet = "English";
    first->SaveMatch(start);
    constexpr int kCalls = 50;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            auto& store = i % 2 ? *first : *second;
            for (int call = 0; call < kCalls; ++call)
                store.UpdateMatch("M1", [](std::optional<MatchRecord> found) {
                    MatchUpdate next;
                    next.match = *found;
                    next.match.turns += 1;
                    return std::optional(next);
                });
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(first->FindMatch("M1")->turns, 4 * kCalls);  // no turn lost to another's
}

TEST_P(SharedStoreTest, ServersStartingTogetherApplyTheSchemaOnce) {
    std::vector<std::thread> threads;
    std::atomic<int> opened{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            if (Open(1))
                ++opened;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(opened, 4);
}

TEST_P(SharedStoreTest, ADatabaseNewerThanTheServerIsRefused) {
    Open(1).reset();
    Sql(where_, "INSERT INTO schema_migrations (version, name) VALUES (9999, '9999_future.sql')");
    try {
        Open(1);
        FAIL() << "opened a database of a newer schema";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("schema version 9999 is newer than this server"),
                  std::string::npos)
            << e.what();
    }
}

// Reads and writes that arrive at once go to the database together: a write answered through
// one server is read at once through the other, while readers there keep batches forming.
TEST_P(SharedStoreTest, AWriteAnsweredOnOneServerIsReadAtOnceOnTheOther) {
    auto first = Open(4);
    auto second = Open(4);
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 6; ++r)
        readers.emplace_back([&] {
            while (!stop) {
                std::int64_t version = 0;
                second->GetObjects("E1", version);
                second->ReadTree("race");
            }
        });
    int stale = 0;
    for (int i = 1; i <= 100; ++i) {
        std::vector<ObjectSetResult> results;
        std::int64_t version = 0;
        ASSERT_TRUE(
            first->SetObjects("E1", {{"Save", std::to_string(i)}}, std::nullopt, results, version));
        first->WriteTree("race/turn", i);
        std::int64_t seen = 0;
        auto objects = second->GetObjects("E1", seen);
        if (seen != version || objects.size() != 1 || objects[0].json != std::to_string(i) ||
            second->ReadTree("race/turn") != i)
            ++stale;
    }
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(stale, 0);
}

// A write the database refuses (text that is not UTF-8) fails alone, whatever writes of other
// callers were sent with it.
TEST_P(SharedStoreTest, ARefusedTreeWriteFailsAloneInItsBatch) {
    auto store = Open(4);
    std::atomic<int> refused{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 6; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < 40; ++i) {
                if (w == 0) {
                    try {
                        store->WriteTree("bad/\xff" + std::to_string(i), i);
                    } catch (const std::exception&) {
                        ++refused;
                    }
                } else {
                    store->WriteTree("good/" + std::to_string(w) + "/" + std::to_string(i), i);
                }
            }
        });
    for (auto& writer : writers)
        writer.join();
    EXPECT_EQ(refused, 40);
    auto good = store->ReadTree("good");
    for (int w = 1; w < 6; ++w)
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(good[std::to_string(w)][std::to_string(i)], i) << w << "/" << i;
}

INSTANTIATE_TEST_SUITE_P(Stores, SharedStoreTest, ::testing::Values(StoreKind::Postgres),
                         StoreName);

}  // namespace
}  // namespace servertest
