/*
 * Opens the shipped leaderboard scene and checks its rows, ranks, paging and reset countdown
 * against score services on a fake database. A refresh first reads the bucket lists of both rule
 * sets, then the own record, and after that the page of rows. Ranks need one more read, the score
 * distribution of a bucket. Tests answer these reads in that order and run a frame before they
 * look at the canvas.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CanvasQueries.h"
#include "EngineFixture.h"
#include "FakeAccount.h"
#include "FakeDatabase.h"
#include "engine/PreferenceStore.h"
#include "engine/Resources.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "progression/ScoreTable.h"
#include "progression/SeasonClock.h"
#include "progression/TimeHelper.h"
#include "ui/UiComponents.h"
#include "ui/screens/MenuControllerLeaderboard.h"

namespace ui {
namespace {

using nlohmann::json;
using progression::EntryString;
using progression::test::FakeAccount;
using progression::test::FakeDatabase;

constexpr const char* kOwn = "A1B2C3D4E5F60718";

// Rows of `count` players with scores from `top` down, one point apart.
json Rows(int top, int count) {
    // Rows(49, 9) gives the ids ABC149 down to ABC141, named P49 to P41, with scores 49 to 41.
    json rows = json::object();
    for (int i = 0; i < count; ++i)
        rows["ABC" + std::to_string(100 + top - i)] = {{"name", "P" + std::to_string(top - i)},
                                                       {"score_br", EntryString(top - i, 1)}};
    return rows;
}

// One bucket of 40 players above the scores shown, one holding them.
json Buckets() {
    // Scores 0 to 59 share the lower bucket and 60 to 99999 the upper one, so the pages used in
    // these tests lie wholly in the lower bucket.
    return {{"Bucket0", {{"MinScore", 0}, {"MaxScore", 59}, {"Counter", 30}}},
            {"Bucket1", {{"MinScore", 60}, {"MaxScore", 99999}, {"Counter", 40}}}};
}

// The shipped leaderboard scene over score services that answer from a fake database.
class LeaderboardScreenTest : public engine::test::EngineFixture {
  protected:
    LeaderboardScreenTest() {
        engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
        engine::Resources::Get().SetRoot(SOURCE_ASSETS);
        RegisterUiComponents();
        // The active rule set is global state. Brazilian matches the score_br field of the rows
        // and the ranks/br paths expected below.
        rules::RulesData::Instance().activeRuleSet = rules::RuleSet::Brazilian;
        ScreenFeeds::Instance().SetLeaderboard({&scores_, &table_, &season_});
        // The time of the last refresh is static and survives from one test to the next. Without
        // this reset a second test could open the screen within the two minutes and get no
        // refresh.
        MenuControllerLeaderboard::LastUpdate = 0;
    }
    ~LeaderboardScreenTest() override {
        // The feed holds pointers to the members below, so it is emptied before they are
        // destroyed.
        ScreenFeeds::Instance().SetLeaderboard({});
        engine::PreferenceStore::Install(nullptr);
    }
    void Open() {
        runtime_.Scenes().LoadScene("Leaderboard");
        Frames(2);
    }
    void Close() {
        runtime_.Scenes().UnloadScene("Leaderboard");
        Frames(2);
    }
    // Answers the bucket lists and the own record of a refresh.
    void AnswerRefresh(json own) {
        // The two rule sets get the same bucket list. The own record is answered after them, and
        // the read of the page is then left waiting for the test.
        db_->AnswerRead(Buckets());
        db_->AnswerRead(Buckets());
        db_->AnswerRead(std::move(own));
        Frames(1);
    }
    std::string TextAt(const std::string& path) { return test::CanvasText(runtime_, path); }
    bool Active(const std::string& path) { return test::CanvasActive(runtime_, path); }

    progression::test::ConnectedFake fake_;
    progression::FirebaseConnector& connector_ = fake_.connector;
    FakeDatabase* db_ = fake_.db;
    FakeAccount account_{kOwn};
    progression::ScoreService scores_{connector_, account_};
    progression::ScoreTable table_{connector_, scores_};
    progression::SeasonClock season_{connector_, scores_};
};

TEST_F(LeaderboardScreenTest, OpensAtTheOwnRowAndRefreshesAtMostEveryTwoMinutes) {
    Open();
    ASSERT_EQ(db_->reads.size(), 2u);
    EXPECT_EQ(db_->reads[0].Path, "ranks/en/meta");
    AnswerRefresh({{"name", "Me"}, {"score_br", EntryString(50, 1)}});
    ASSERT_EQ(db_->reads.size(), 1u);
    // The page is bounded by the own entry, which puts the player in the top row.
    EXPECT_EQ(db_->reads.front().Query.EndAt, json(EntryString(50, 1)));
    // Nine rows from 49 to 41 and the own one with 50 make ten, so Row9 shows 41.
    json rows = Rows(49, 9);
    rows[kOwn] = {{"name", "Me"}, {"score_br", EntryString(50, 1)}};
    db_->AnswerRead(rows);
    Frames(1);
    EXPECT_EQ(TextAt("List/Row0/Name"), "Me");
    EXPECT_TRUE(Active("List/Row0/Own"));
    EXPECT_FALSE(Active("List/Row1/Own"));
    EXPECT_EQ(TextAt("List/Row9/Score"), "41");

    Close();
    Open();
    // Within two minutes: the page known already, no second refresh.
    EXPECT_TRUE(db_->reads.size() <= 1u);
    for (const auto& read : db_->reads)
        EXPECT_NE(read.Path, "ranks/en/meta");
    // Nothing was answered after reopening, so this row comes from the page kept from before.
    EXPECT_EQ(TextAt("List/Row0/Name"), "Me");
}

TEST_F(LeaderboardScreenTest, ARowWithoutANameShowsADash) {
    Open();
    AnswerRefresh({{"name", "Me"}, {"score_br", EntryString(50, 1)}});
    json rows = Rows(49, 9);
    rows["ABC149"]["name"] = "";  // score 49: the row below the own one
    rows[kOwn] = {{"name", "Me"}, {"score_br", EntryString(50, 1)}};
    db_->AnswerRead(rows);
    Frames(1);
    EXPECT_EQ(TextAt("List/Row1/Name"), "-");
    EXPECT_EQ(TextAt("List/Row2/Name"), "P48");
}

TEST_F(LeaderboardScreenTest, TheRankRangeCoversThePageOnceItsRanksArrive) {
    Open();
    AnswerRefresh(nullptr);  // no own record: the current page
    db_->AnswerRead(Rows(50, 10));
    Frames(1);
    // Every row waits for the distribution of the bucket below 60.
    ASSERT_EQ(db_->reads.size(), 1u);
    EXPECT_EQ(db_->reads.front().Path, "ranks/br/buckets/Bucket0");
    json distribution = json::object();
    // Scores 41 to 59 have one player each. For 41 that makes 18 higher scores in the bucket, and
    // 40 + 18 + 1 is rank 59.
    for (int score = 41; score <= 59; ++score)
        distribution[std::to_string(score)] = 1;
    db_->AnswerRead(distribution);
    Frames(1);
    // 40 players above the bucket and 9 higher scores in it: 50 is rank 50 ... 41 is 59.
    EXPECT_EQ(TextAt("List/Row0/Rank"), "50");
    EXPECT_EQ(TextAt("List/Row9/Rank"), "59");
    EXPECT_EQ(TextAt("RankRange/Start"), "50");
    EXPECT_EQ(TextAt("RankRange/End"), "59");
    EXPECT_FALSE(Active("Reset"));  // the reset time is not known yet
}

TEST_F(LeaderboardScreenTest, AShortPageUpwardsShowsTheFirstPage) {
    Open();
    AnswerRefresh(nullptr);
    db_->AnswerRead(Rows(30, 10));
    db_->AnswerRead(nullptr);  // the ranks' distribution
    Frames(1);
    runtime_.Scenes().Find("Canvas/Paging/Button_Left")->GetComponent<engine::Button>()->Click();
    // Paging up asks for entries from a lower bound upwards, while the first page is asked for
    // with an upper bound.
    EXPECT_TRUE(db_->reads.back().Query.StartAt.has_value());
    // Four rows instead of ten mean that the top of the list was reached. The screen then asks for
    // the first page, bounded by the highest score, instead of showing a partly filled one.
    db_->AnswerRead(Rows(34, 4));
    Frames(1);
    EXPECT_EQ(db_->reads.back().Query.EndAt, json("99999_"));
}

TEST_F(LeaderboardScreenTest, TheCountdownStopsOnceTheResetHasPassed) {
    // The reset time is pushed before the scene opens, so the screen has to use a value that is
    // already known. It lies 90 seconds back, and -90 / 60 truncated toward zero is -1.
    db_->onChange({true, progression::TimeHelper::GetTimestampSeconds() - 90, ""});
    Open();
    EXPECT_TRUE(Active("Reset"));
    EXPECT_EQ(TextAt("Reset/Minutes"), "-1");
    // A new reset time sets the stopped countdown going again. The 125 seconds are 2 minutes and 5
    // to spare, so the minutes still read 2 if the test takes a few seconds.
    db_->onChange(
        {true, progression::TimeHelper::GetTimestampSeconds() + 2 * 86400 + 3 * 3600 + 125, ""});
    Frames(2);
    EXPECT_EQ(TextAt("Reset/Days"), "2");
    EXPECT_EQ(TextAt("Reset/Hours"), "3");
    EXPECT_EQ(TextAt("Reset/Minutes"), "2");
}

}  // namespace
}  // namespace ui
