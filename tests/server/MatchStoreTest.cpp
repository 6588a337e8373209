// The store's tables of tickets, matches and outcomes.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "store/Store.h"

namespace servertest {
namespace {

using namespace server::store;

// Checks the SQLite store directly, with no server running. Tests hand it match updates and
// tickets, then read back the matches, shared data, turns and outcomes that result. Each test
// works on a database in its own temporary directory, and some reopen it to prove that the data
// came from the file. Times are plain numbers chosen by the test, so expiry and purging need no
// waiting.
class MatchStoreTest : public ::testing::Test {
  protected:
    // The random suffix keeps test runs at the same time apart. The directory must exist before
    // the store opens its file in it.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("checkers-match-store-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(dir_);
        store_ = OpenSqliteStore((dir_ / "server.db").string(), 2);
    }
    // The store goes first, because some platforms refuse to delete a file that is still open.
    void TearDown() override {
        store_.reset();
        std::filesystem::remove_all(dir_);
    }
    // Gives up 30 seconds after its creation: a ticket created at 2000 lives until 32000.
    Ticket Waiting(const std::string& id, const std::string& player, UnixMs created) {
        return {
            id, "LiveQueue001", player, created, created + 30000, TicketStatus::WaitingForMatch, "",
            ""};
    }
    // Sets only the id and rule set; tests fill in the other fields they care about.
    MatchRecord Match(const std::string& id) {
        MatchRecord m;
        m.id = id;
        m.ruleSet = "Brazilian";
        return m;
    }

    std::filesystem::path dir_;
    // Tests that reopen the database reset this first. Assigning alone would open the second store
    // while the first still holds the file.
    std::unique_ptr<Store> store_;
};

TEST_F(MatchStoreTest, AMatchKeepsEveryFieldAcrossReopening) {
    MatchUpdate update;
    update.match = Match("M1");
    // A reference into the update, so the values set here are both what SaveMatch stores and what
    // the reopened match is compared with.
    auto& m = update.match;
    m.members = {"A", "B"};
    m.prepared = {true, false};
    m.phase = MatchPhase::Running;
    m.player1 = 0xAA00000000000000ull;  // the top bit survives the signed column
    m.player2 = 0x55;
    // Sets the highest and the lowest bit, so losing either end of the 64 bits would show.
    m.kings = 0x8000000000000001ull;
    m.onTurn = 1;
    m.emptyTurns = 7;
    m.turns = 12;
    // Too large for 32 bits, and one apart from lastUpdated, so swapping the two columns would be
    // noticed.
    m.turnBegan = 1'800'000'000'123;
    m.lastUpdated = 1'800'000'000'124;
    update.writes = {{"Source", "3/3", 5, "A"}, {"Target", "4/4", 5, "A"}};
    store_->SaveMatch(update);
    store_.reset();
    store_ = OpenSqliteStore((dir_ / "server.db").string(), 1);

    auto found = store_->FindMatch("M1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->members, m.members);
    EXPECT_EQ(found->prepared, m.prepared);
    EXPECT_EQ(found->phase, MatchPhase::Running);
    EXPECT_EQ(found->player1, m.player1);
    EXPECT_EQ(found->player2, m.player2);
    EXPECT_EQ(found->kings, m.kings);
    EXPECT_EQ(found->onTurn, 1);
    EXPECT_EQ(found->emptyTurns, 7);
    EXPECT_EQ(found->turns, 12);
    EXPECT_EQ(found->turnBegan, m.turnBegan);
    EXPECT_EQ(found->lastUpdated, m.lastUpdated);
    auto records = store_->GetSharedData("M1");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].key, "Source");
    EXPECT_EQ(records[0].lastUpdatedBy, "A");
    EXPECT_FALSE(store_->FindMatch("M2"));
}

// Friend matches use the same id again, so a fresh save has to remove the shared data of the match
// before it. Otherwise the old Leaver would seem to end the new match.
TEST_F(MatchStoreTest, AFreshMatchDropsTheRecordsOfTheOldOne) {
    MatchUpdate first;
    first.match = Match("A:B");
    first.writes = {{"Leaver", "A", 1, "A"}};
    store_->SaveMatch(first);
    MatchUpdate fresh;
    fresh.match = Match("A:B");
    fresh.fresh = true;
    store_->SaveMatch(fresh);
    EXPECT_TRUE(store_->GetSharedData("A:B").empty());
}

// A match's accepted turns come back in order, across reopening; a fresh match under the same id
// and the purge of an ended one drop them.
TEST_F(MatchStoreTest, TurnsAreKeptInOrderWithTheirMatch) {
    const std::vector<MatchTurn> turns = {{"3/3", "4/4"}, {"6/6", "5/5"}, {"4/4;6/6", "6/6;4/8"}};
    MatchUpdate update;
    update.match = Match("A:B");
    update.match.phase = MatchPhase::Running;
    // The same update is saved three times, with the count rising from 1 to 3 and one turn added
    // by each save.
    for (const auto& turn : turns) {
        update.match.turns += 1;
        update.turn = turn;
        store_->SaveMatch(update);
    }
    // The update still holds the third turn, and saving it again would add a fourth.
    update.turn.reset();
    update.match.phase = MatchPhase::Ended;  // an update without a turn adds none
    update.match.ended = 100;
    store_->SaveMatch(update);
    store_.reset();
    store_ = OpenSqliteStore((dir_ / "server.db").string(), 1);
    EXPECT_EQ(store_->GetMatchTurns("A:B"), turns);
    EXPECT_TRUE(store_->GetMatchTurns("other").empty());

    MatchUpdate fresh;
    fresh.match = Match("A:B");
    fresh.fresh = true;
    // The count starts over with the fresh match, whose first turn arrives in the same save.
    fresh.match.turns = 1;
    fresh.turn = turns[0];
    store_->SaveMatch(fresh);
    EXPECT_EQ(store_->GetMatchTurns("A:B"), std::vector<MatchTurn>{turns[0]});
    // Were fresh left set, this save would drop the turn itself and the purge below would have
    // nothing to prove.
    fresh.fresh = false;
    fresh.turn.reset();
    fresh.match.phase = MatchPhase::Ended;
    fresh.match.ended = 100;
    store_->SaveMatch(fresh);
    // The match ended at 100, before the limit of 1000, so its turns must go with it.
    store_->PurgeMatches(1000);
    EXPECT_TRUE(store_->GetMatchTurns("A:B").empty());
}

TEST_F(MatchStoreTest, OutcomesAreReadPerPlayerOldestFirst) {
    // A is first in M1 and second in M2, so a lookup that searched only one place would miss a
    // match.
    const Outcome outcomes[] = {{"M1", "Brazilian", {"A", "B"}, "A", "board", 30, 100},
                                {"M2", "English", {"C", "A"}, "", "board", 40, 200},
                                {"M3", "English", {"B", "C"}, "C", "timeout", 3, 300}};
    // Saved from newest to oldest, so reading them in the order of insertion would give the wrong
    // result.
    for (int i = 2; i >= 0; --i) {
        MatchUpdate u;
        u.match = Match(outcomes[i].matchId);
        u.outcome = outcomes[i];
        store_->SaveMatch(u);
    }
    auto ofA = store_->GetOutcomes("A");
    ASSERT_EQ(ofA.size(), 2u);
    EXPECT_EQ(ofA[0].matchId, "M1");
    EXPECT_EQ(ofA[0].winner, "A");
    EXPECT_EQ(ofA[0].turns, 30);
    EXPECT_EQ(ofA[1].matchId, "M2");
    EXPECT_EQ(ofA[1].winner, "");  // a draw
    EXPECT_EQ(ofA[1].players, (std::array<std::string, 2>{"C", "A"}));
    auto ofC = store_->GetOutcomes("C");
    ASSERT_EQ(ofC.size(), 2u);
    EXPECT_EQ(ofC[1].reason, "timeout");
    EXPECT_TRUE(store_->GetOutcomes("D").empty());
}

TEST_F(MatchStoreTest, TicketsPairWithTheOldestLiveTicketOfAnotherPlayer) {
    auto expired = Waiting("t2", "B", 1000);
    // Over at 1500, before the next ticket arrives at 2000. B's ticket is the oldest but must not
    // be paired.
    expired.giveUp = 1500;
    store_->CreateTicket(expired, Match("unused"));
    EXPECT_EQ(store_->CreateTicket(Waiting("t1", "A", 2000), Match("unused")).status,
              TicketStatus::WaitingForMatch);
    // The same player again replaces his waiting ticket.
    auto second = store_->CreateTicket(Waiting("t3", "A", 2500), Match("M-a"));
    EXPECT_EQ(second.status, TicketStatus::WaitingForMatch);
    EXPECT_EQ(store_->FindTicket("t1")->status, TicketStatus::Canceled);

    // At 3000 the ticket t1 is canceled and t2 has given up, which leaves t3 of player A, alive
    // until 32500.
    auto paired = store_->CreateTicket(Waiting("t4", "C", 3000), Match("M-c"));
    EXPECT_EQ(paired.status, TicketStatus::Matched);
    // The match comes from the record passed with the later ticket; M-a, passed with t3, was not
    // used.
    EXPECT_EQ(paired.matchId, "M-c");
    EXPECT_EQ(store_->FindTicket("t3")->matchId, "M-c");
    EXPECT_EQ(store_->FindTicket("t2")->status, TicketStatus::WaitingForMatch);  // given up
    // The player who waited comes first, the one whose ticket completed the pair second.
    EXPECT_EQ(store_->FindMatch("M-c")->members, (std::array<std::string, 2>{"A", "C"}));
    // A record passed with a ticket that finds no partner is not stored.
    EXPECT_FALSE(store_->FindMatch("unused"));

    // Canceling after the pairing changes nothing and answers the ticket as it stands; an unknown
    // id answers empty.
    EXPECT_EQ(store_->CancelTicket("t4", 3001)->status, TicketStatus::Matched);
    EXPECT_EQ(store_->FindTicket("t4")->status, TicketStatus::Matched);
    EXPECT_FALSE(store_->CancelTicket("nope", 3001));
}

TEST_F(MatchStoreTest, PurgingDropsOnlyLongEndedMatches) {
    for (auto [id, phase, ended] :
         {std::tuple{"old", MatchPhase::Ended, 100}, std::tuple{"recent", MatchPhase::Ended, 5000},
          std::tuple{"running", MatchPhase::Running, 0}}) {
        MatchUpdate u;
        u.match = Match(id);
        u.match.phase = phase;
        // The running match has 0 here, which is below the purge limit as well. It survives only
        // if the purge looks at the phase and not just at the time.
        u.match.ended = ended;
        u.writes = {{"Source", "0/0", 1, "A"}};
        store_->SaveMatch(u);
    }
    // With the limit 1000, the match ended at 100 goes and the one ended at 5000 stays.
    store_->PurgeMatches(1000);
    EXPECT_FALSE(store_->FindMatch("old"));
    EXPECT_TRUE(store_->GetSharedData("old").empty());
    EXPECT_TRUE(store_->FindMatch("recent"));
    EXPECT_TRUE(store_->FindMatch("running"));
    EXPECT_EQ(store_->GetSharedData("running").size(), 1u);
}

}  // namespace
}  // namespace servertest
