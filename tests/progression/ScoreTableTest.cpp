/*
 * Checks the leaderboard pages and the season clock, which both work on top of ScoreService. The
 * table turns each paging request into one range query on the entry strings, then filters and
 * sorts the answer into a page for that rule set. The rows at the edges of the current page supply
 * the bounds of the next query, so a page has to be answered before paging on means anything. The
 * clock listens to the reset time and makes ScoreService reload when it changes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeAccount.h"
#include "FakeDatabase.h"
#include "progression/ScoreTable.h"
#include "progression/SeasonClock.h"

namespace progression {
namespace {

using nlohmann::json;
using rules::RuleSet;
using test::FakeAccount;
using test::FakeDatabase;

constexpr const char* kOwn = "A1B2C3D4E5F60718";

// Players 0 to n-1 holding scores from `top` downwards, one point apart.
json Rows(int top, int count) {
    json rows = json::object();
    for (int i = 0; i < count; ++i) {
        const int score = top - i;
        // "ABC" plus a number such as 150 consists of hexadecimal digits, so the rows pass the
        // player id check. The second half of the entry grows by one per row, which lets a test
        // tell which answer an entry came from.
        rows["ABC" + std::to_string(100 + score)] = {{"name", "P" + std::to_string(score)},
                                                     {"score", EntryString(score, 1000 + i)}};
    }
    return rows;
}

class ScoreTableTest : public ::testing::Test {
  protected:
    test::ConnectedFake fake_;
    FirebaseConnector& connector_ = fake_.connector;
    FakeDatabase* db_ = fake_.db;
    // Logged in before the services start: they read nothing until asked.
    FakeAccount account_{kOwn};
    ScoreService scores_{connector_, account_};
    ScoreTable table_{connector_, scores_};
};

TEST_F(ScoreTableTest, PagingDownFromTheFirstPageShowsItsTenthRowAgain) {
    table_.FirstPage(RuleSet::English);
    ASSERT_EQ(db_->reads.size(), 1u);
    const DatabaseQuery first = db_->reads.front().Query;
    EXPECT_EQ(first.OrderBy, "score");
    // The query takes the last ten entries up to this bound, which are the ten highest, and the
    // page lists them from the top down.
    EXPECT_EQ(first.EndAt, json("99999_"));
    EXPECT_EQ(first.LimitToLast, 10);
    db_->AnswerRead(Rows(50, 10));
    const auto& page = table_.GetUserScores(RuleSet::English);
    ASSERT_EQ(page.size(), 10u);
    EXPECT_EQ(page.front().ScoreEn, 50);
    EXPECT_EQ(page.back().ScoreEn, 41);

    table_.NextPage(RuleSet::English);
    // The bound is the last row's whole entry, index 9 of the first answer, and it is inclusive.
    // The pages therefore run 50 to 41 and then 41 to 32.
    EXPECT_EQ(db_->reads.front().Query.EndAt, json(EntryString(41, 1009)));
    db_->AnswerRead(Rows(41, 10));
    EXPECT_EQ(table_.GetUserScores(RuleSet::English).front().ScoreEn, 41);
    EXPECT_FALSE(table_.IsPagingForward());

    table_.PrevPage(RuleSet::English);
    const DatabaseQuery up = db_->reads.front().Query;
    // Paging up starts at the first row of the current page. Its entry ends in 1000, not 1009,
    // because it came from the second answer.
    EXPECT_EQ(up.StartAt, json(EntryString(41, 1000)));
    EXPECT_EQ(up.LimitToFirst, 10);
    EXPECT_TRUE(table_.IsPagingForward());
}

TEST_F(ScoreTableTest, EqualScoresListTheLaterSubmissionFirst) {
    table_.FirstPage(RuleSet::Brazilian);
    db_->AnswerRead({{"AAAA", {{"score_br", "00007_2000"}}},
                     {"BBBB", {{"score_br", "00007_1000"}}},
                     {"not-an-id", {{"score_br", "00009_1"}}},
                     {"CCCC", {{"score", "00090_1"}}}});
    // Two rows are left: one key is no player id, and CCCC has no Brazilian entry.
    const auto& page = table_.GetUserScores(RuleSet::Brazilian);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].PlayerID, "AAAA");
    EXPECT_EQ(page[1].PlayerID, "BBBB");
}

TEST_F(ScoreTableTest, ThePlayerPageEndsAtTheOwnEntry) {
    table_.PlayerPage(RuleSet::English);
    EXPECT_TRUE(db_->reads.empty());  // without an own record nothing happens
    scores_.UpdatePlayerScore();
    db_->AnswerRead({{"score", "00033_77"}});
    table_.PlayerPage(RuleSet::English);
    EXPECT_EQ(db_->reads.front().Query.EndAt, json("00033_77"));
    // Takes the open read off the queue, so that front() below is the query of the next request.
    db_->AnswerRead(nullptr);
    // The own record holds no Brazilian entry: the first page.
    table_.PlayerPage(RuleSet::Brazilian);
    EXPECT_EQ(db_->reads.front().Query.EndAt, json("99999_"));
}

TEST_F(ScoreTableTest, AnEmptyAnswerKeepsThePageAndReportsFailure) {
    std::vector<bool> updates;
    auto sub =
        table_.OnLeaderboardUpdate.Subscribe([&](RuleSet, bool ok) { updates.push_back(ok); });
    table_.FirstPage(RuleSet::English);
    db_->AnswerRead(Rows(20, 3));
    table_.NextPage(RuleSet::English);
    // The failed read is reported as false, and the three rows stay on show.
    db_->AnswerRead(nullptr, false);
    EXPECT_EQ(updates, (std::vector<bool>{true, false}));
    EXPECT_EQ(table_.GetUserScores(RuleSet::English).size(), 3u);
}

TEST_F(ScoreTableTest, ANewSeasonReloadsTheBucketsAndTheOwnScore) {
    SeasonClock clock(connector_, scores_);
    // The clock starts listening in its constructor, and has no timestamp until a first value
    // arrives.
    EXPECT_EQ(db_->listened, SeasonClock::RESET_PATH);
    EXPECT_FALSE(clock.GetResetTimestamp());
    std::vector<bool> seen;
    auto sub = clock.OnResetTimeout.Subscribe([&](bool ok) { seen.push_back(ok); });
    // The first value only tells the clock which season is running, so nothing is reloaded, though
    // subscribers are told.
    db_->onChange({true, 1767000000, ""});
    EXPECT_EQ(clock.GetResetTimestamp(), 1767000000);
    EXPECT_TRUE(db_->reads.empty());
    // A different timestamp is a new season: buckets of both rule sets and the own record are read
    // again.
    db_->onChange({true, 1767604800, ""});
    EXPECT_EQ(clock.GetResetTimestamp(), 1767604800);
    ASSERT_EQ(db_->reads.size(), 3u);
    EXPECT_EQ(db_->reads[0].Path, "ranks/en/meta");
    EXPECT_EQ(db_->reads[1].Path, "ranks/br/meta");
    EXPECT_EQ(db_->reads[2].Path, std::string("all_scores/") + kOwn);
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
}

TEST_F(ScoreTableTest, TheFirstSeasonAfterNoneIsANewSeasonToo) {
    SeasonClock clock(connector_, scores_);
    // A null value still counts as an answer: the clock now knows that no season is set. The
    // timestamp that follows is then a change, whereas a timestamp arriving as the very first
    // value reloads nothing.
    db_->onChange({true, nullptr, ""});
    EXPECT_FALSE(clock.GetResetTimestamp());
    db_->onChange({true, 1767604800, ""});
    EXPECT_EQ(clock.GetResetTimestamp(), 1767604800);
    EXPECT_EQ(db_->reads.size(), 3u);  // the bucket lists and the own record
}

}  // namespace
}  // namespace progression
