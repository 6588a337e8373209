/*
 * Checks the scores and ranks the progress feed gives for the logged-in player and an opponent. A
 * refresh reads both bucket lists and both score records, and asking for a rank may then need the
 * distribution of one bucket. The fake database holds each read until the test answers it, which
 * makes the state between score and rank visible.
 */
#include <gtest/gtest.h>

#include <memory>

#include "FakeAccount.h"
#include "FakeDatabase.h"
#include "ui/screens/LiveProgressFeed.h"

namespace ui {
namespace {

using nlohmann::json;
using progression::test::FakeAccount;
using progression::test::FakeDatabase;
using rules::RuleSet;

constexpr const char* kOwn = "A1B2C3D4E5F60718";
constexpr const char* kOpponent = "0F0F0F0F0F0F0F0F";

json Buckets() {
    return {{"Bucket0", {{"MinScore", 0}, {"MaxScore", 9}, {"Counter", 4}}},
            {"Bucket1", {{"MinScore", 10}, {"MaxScore", 99}, {"Counter", 3}}}};
}

class LiveProgressFeedTest : public ::testing::Test {
  protected:
    // The services and the feed are already built when this body runs, so they must read the id
    // later and not at construction.
    LiveProgressFeedTest() {
        account_.id = kOwn;
        rules::RulesData::Instance().activeRuleSet = RuleSet::English;
    }

    // Answers the reads of a refresh: both bucket lists, then the own and the opponent's
    // records.
    void AnswerRefresh(json own, json opponent) {
        db_->AnswerRead(Buckets());
        db_->AnswerRead(Buckets());
        db_->AnswerRead(std::move(own));
        db_->AnswerRead(std::move(opponent));
    }

    progression::test::ConnectedFake fake_;
    progression::FirebaseConnector& connector_ = fake_.connector;
    FakeDatabase* db_ = fake_.db;
    FakeAccount account_;
    progression::ScoreService scores_{connector_, account_};
    LiveProgressFeed feed_{scores_};
};

TEST_F(LiveProgressFeedTest, EachPlayerGetsTheRankOfTheirOwnScore) {
    int changes = 0;
    auto sub = feed_.changed.Subscribe([&] { ++changes; });
    feed_.Refresh(kOpponent);
    // The digits before the underscore are the score, so "00015_1" is 15 and "00012_1" is 12. Both
    // lie in the bucket from 10 to 99.
    AnswerRefresh({{"score", "00015_1"}, {"score_br", "00000_1"}}, {{"score", "00012_1"}});
    EXPECT_EQ(feed_.PlayerScore(RuleSet::English), 15);
    EXPECT_EQ(feed_.OpponentScore(kOpponent), 12);
    // Both scores share a bucket: one distribution answers both, each with its own rank.
    EXPECT_EQ(feed_.PlayerRank(RuleSet::English), -1);
    ASSERT_EQ(db_->reads.size(), 1u);
    EXPECT_EQ(db_->reads.front().Path, "ranks/en/buckets/Bucket1");
    // No bucket lies above this one, so the rank is the number of higher scores in it plus one.
    // Only 40 beats 15, which gives rank 2, and 40 and 15 beat 12, which gives rank 3.
    db_->AnswerRead({{"12", 1}, {"15", 1}, {"40", 1}});
    EXPECT_EQ(feed_.PlayerRank(RuleSet::English), 2);
    EXPECT_EQ(feed_.OpponentRank(kOpponent), 3);
    // This rank is available although no distribution was answered for the Brazilian rule set.
    EXPECT_EQ(feed_.PlayerRank(RuleSet::Brazilian), 4);
    EXPECT_GT(changes, 0);
}

TEST_F(LiveProgressFeedTest, AnOpponentWithoutARecordShowsNoValue) {
    feed_.Refresh(kOpponent);
    AnswerRefresh(nullptr, nullptr);
    // A missing own record reads as -1, while the opponent's side uses the feed's kNoValue for
    // both score and rank.
    EXPECT_EQ(feed_.PlayerScore(RuleSet::English), -1);
    EXPECT_EQ(feed_.OpponentScore(kOpponent), ProgressFeed::kNoValue);
    EXPECT_EQ(feed_.OpponentRank(kOpponent), ProgressFeed::kNoValue);
}

}  // namespace
}  // namespace ui
