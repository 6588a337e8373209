/*
 * Checks how finished matches and played minutes reach a player's stored statistics. Changes are
 * gathered in the service until the own record has been read, are added to its counters, and only
 * the fields that changed go up through UpdatePlayerStatistics. Other players' records are read
 * into separate entries. Analytics milestones take a second path, from AddStatsGame to the hooks
 * that the fixture records in events_. The account starts logged out, and logging in is what
 * triggers the first read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeAccount.h"
#include "FakeDatabase.h"
#include "engine/PreferenceStore.h"
#include "progression/StatsService.h"

namespace progression {
namespace {

using nlohmann::json;
using session::GameSetup;
using session::StatsCounter;
using test::FakeAccount;
using test::FakeDatabase;

constexpr const char* kOwn = "A1B2C3D4E5F60718";
constexpr const char* kOther = "0F0F0F0F0F0F0F0F";
constexpr int kEasy = 1;
constexpr int kHard = 3;

class StatsServiceTest : public ::testing::Test {
  protected:
    StatsServiceTest() {
        // A fresh store for each test keeps the milestones of one test from silencing those of the
        // next. Make does not replace it, so a second service finds what the first one left there.
        engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
        service_ = Make();
    }
    std::unique_ptr<StatsService> Make() {
        StatsAnalytics analytics;
        // Only the event name is recorded; the number and the setup are ignored, and both hooks
        // write to the same list.
        analytics.Game = [this](const std::string& name, int, GameSetup) {
            events_.push_back(name);
        };
        analytics.TimeTracking = [this](const std::string& name) { events_.push_back(name); };
        return std::make_unique<StatsService>(connector_, account_, std::move(analytics));
    }
    // A win is reported as two counters, finished and won, as each has its own milestone.
    void Win(int difficulty, GameSetup setup = GameSetup::Singleplayer) {
        service_->AddStatsGame(StatsCounter::COUNTER_GAME_FINISHED, difficulty, setup);
        service_->AddStatsGame(StatsCounter::COUNTER_GAME_WIN, difficulty, setup);
    }

    test::ConnectedFake fake_;
    FirebaseConnector& connector_ = fake_.connector;
    FakeDatabase* db_ = fake_.db;
    FakeAccount account_;
    std::unique_ptr<StatsService> service_;
    std::vector<std::string> events_;
};

TEST_F(StatsServiceTest, NothingIsUploadedBeforeTheOwnRecordArrived) {
    account_.LogIn(kOwn);
    ASSERT_EQ(db_->reads.size(), 1u);
    EXPECT_EQ(db_->reads.front().Path, std::string("player_statistics/") + kOwn);
    Win(kEasy);
    Win(kHard, GameSetup::TimeoutBot);
    EXPECT_TRUE(db_->calls.empty());
    // The easy win raises the first column, 3 to 4. The win against a timeout bot goes to the
    // last, multiplayer column, 12 to 13, although its difficulty is hard, so the third column
    // stays 1.
    db_->AnswerRead({{"wins", "3_0_1_12"}, {"draws", "1_1_1_1"}, {"inAppTime", 500}});
    ASSERT_EQ(db_->calls.size(), 1u);
    EXPECT_EQ(db_->calls.front().Function, "UpdatePlayerStatistics");
    // Draws and times did not change and are left out of the upload.
    EXPECT_EQ(db_->calls.front().Data, (json{{"ID", kOwn}, {"wins", "4_0_1_13"}}));
    const PlayerStatistics own = *service_->GetPlayerStatistics(kOwn);
    EXPECT_EQ(own.GetCounterString(ResultKind::Draws), "1_1_1_1");
    EXPECT_EQ(own.inAppTime, 500);
    // Once the record is known each change goes up at once.
    service_->AddStatsGame(StatsCounter::COUNTER_GAME_DEFEAT, kHard, GameSetup::Singleplayer);
    // The first call is still unanswered, so uploads do not wait for each other. The record had no
    // defeats field, so that count starts from zero.
    ASSERT_EQ(db_->calls.size(), 2u);
    EXPECT_EQ(db_->calls.back().Data, (json{{"ID", kOwn}, {"defeats", "0_0_1_0"}}));
}

TEST_F(StatsServiceTest, AFailedReadKeepsTheChangesUntilARecordArrives) {
    account_.LogIn(kOwn);
    db_->AnswerRead(nullptr, false);
    Win(kEasy);
    EXPECT_TRUE(db_->calls.empty());
    // The change asked again.
    ASSERT_EQ(db_->reads.size(), 1u);
    db_->AnswerRead({{"wins", "7_0_0_0"}});
    ASSERT_EQ(db_->calls.size(), 1u);
    EXPECT_EQ(db_->calls.front().Data["wins"], "8_0_0_0");
}

TEST_F(StatsServiceTest, MatchesBeforeTheFirstLoginCountForThatAccount) {
    // With no account there is nothing to read, so the match is held for whoever logs in first.
    Win(kEasy);
    EXPECT_TRUE(db_->reads.empty());
    account_.LogIn(kOwn);
    // A new player: the whole record goes up, with the match in it.
    db_->AnswerRead(nullptr);
    ASSERT_EQ(db_->calls.size(), 1u);
    const json& record = db_->calls.front().Data;
    // A missing record is created in full, so the untouched fields go up with their starting
    // values too.
    EXPECT_EQ(record["wins"], "1_0_0_0");
    EXPECT_EQ(record["defeats"], "0_0_0_0");
    EXPECT_EQ(record["winAllDifficulties"], true);
    EXPECT_EQ(record["ID"], kOwn);
}

TEST_F(StatsServiceTest, AnAccountSwitchLeavesThePreviousAccountsChangesBehind) {
    account_.LogIn(kOwn);
    Win(kEasy);
    account_.LogIn(kOther);
    db_->AnswerRead({{"wins", "5_0_0_0"}});  // the first account's late answer
    EXPECT_TRUE(db_->calls.empty());
    // The second account's total stays at 2, and nothing is uploaded: the win was made under the
    // first account and is not carried over.
    db_->AnswerRead({{"wins", "2_0_0_0"}});
    EXPECT_TRUE(db_->calls.empty());
    EXPECT_EQ(service_->GetPlayerStatistics(kOther)->GetCounterString(ResultKind::Wins), "2_0_0_0");
}

TEST_F(StatsServiceTest, ADifficultyOfNoColumnCountsNothing) {
    account_.LogIn(kOwn);
    db_->AnswerRead(json::object({{"wins", "0_0_0_0"}}));
    // Difficulty 7 maps to no column, so the match changes no counter and there is nothing to
    // upload.
    service_->AddStatsGame(StatsCounter::COUNTER_GAME_WIN, 7, GameSetup::Singleplayer);
    EXPECT_TRUE(db_->calls.empty());
}

TEST_F(StatsServiceTest, OtherPlayersAreReadIntoTheirOwnEntriesAndNeverWritten) {
    account_.LogIn(kOwn);
    db_->AnswerRead(json::object({{"wins", "1_1_1_1"}}));
    std::vector<std::pair<std::string, bool>> reads;
    auto sub = service_->OnStatisticsRead.Subscribe([&](const std::string& id, bool ok) {
        reads.push_back({id, ok});
    });
    service_->CacheAndUpdateStatistics(kOther);
    service_->CacheAndUpdateStatistics("../../meta");
    // No record for another player still counts as a successful read and gives zeros. For the own
    // account the same answer would upload a new record.
    db_->AnswerRead(nullptr);
    EXPECT_TRUE(db_->calls.empty());
    EXPECT_EQ(service_->GetPlayerStatistics(kOther)->GetCounterString(ResultKind::Wins), "0_0_0_0");
    EXPECT_EQ(service_->GetPlayerStatistics(kOwn)->GetCounterString(ResultKind::Wins), "1_1_1_1");
    // The malformed id is refused at once and so is reported ahead of the read that was asked for
    // first.
    EXPECT_EQ(reads,
              (std::vector<std::pair<std::string, bool>>{{"../../meta", false}, {kOther, true}}));
}

TEST_F(StatsServiceTest, MilestonesFireOnceAcrossRuns) {
    service_->AddStatsGame(StatsCounter::COUNTER_GAME_STARTED, kEasy, GameSetup::Singleplayer);
    Win(kEasy);
    // The first start fires no milestone, the second one does. The first finish and the first win
    // each fire theirs.
    EXPECT_EQ(events_, (std::vector<std::string>{"game_finished_first", "game_win_first"}));
    service_->AddStatsGame(StatsCounter::COUNTER_GAME_STARTED, kEasy, GameSetup::Singleplayer);
    EXPECT_EQ(events_.back(), "game_start_second");
    events_.clear();
    // Stands for a new run of the game: the milestones already reached must stay silent.
    service_ = Make();
    service_->AddStatsGame(StatsCounter::COUNTER_GAME_STARTED, kEasy, GameSetup::Singleplayer);
    Win(kEasy);
    EXPECT_TRUE(events_.empty());
}

TEST_F(StatsServiceTest, MinutesGoUpAsTheyPass) {
    account_.LogIn(kOwn);
    service_->AddTrackedMinute(true);
    // The minute was tracked before the record arrived and is added to the stored values, 10 + 1
    // and 4 + 1, instead of replacing them.
    db_->AnswerRead({{"inAppTime", 10}, {"inGameTime", 4}});
    ASSERT_EQ(db_->calls.size(), 1u);
    EXPECT_EQ(db_->calls.front().Data, (json{{"ID", kOwn}, {"inAppTime", 11}, {"inGameTime", 5}}));
    // The flag tells whether the minute was also spent in a match; with false only inAppTime
    // grows.
    service_->AddTrackedMinute(false);
    EXPECT_EQ(db_->calls.back().Data, (json{{"ID", kOwn}, {"inAppTime", 12}}));
}

TEST(PlayerStatisticsRecord, CounterStringsRoundTrip) {
    PlayerStatistics statistics;
    statistics.SetCounters(ResultKind::Wins, "3_0_1_12");
    EXPECT_EQ(statistics.Counter(ResultKind::Wins, StatsColumn::Multiplayer), 12);
    EXPECT_EQ(statistics.GetCounterString(ResultKind::Wins), "3_0_1_12");
    // A part that is no number becomes -1, and the missing columns become 0.
    statistics.SetCounters(ResultKind::Draws, "x_2");
    EXPECT_EQ(statistics.GetCounterString(ResultKind::Draws), "-1_2_0_0");
    // The sum runs over the result kinds and takes the -1 as it is: 3 wins - 1 for draws = 2.
    EXPECT_EQ(statistics.GetSum(StatsColumn::Easy), 2);
    const auto parsed =
        ParsePlayerStatistics("AB", {{"winStreak", "seven"}, {"winAllDifficulties", 3}});
    EXPECT_EQ(parsed->winStreak, -1);
    EXPECT_FALSE(parsed->winAllDifficulties);
    EXPECT_FALSE(ParsePlayerStatistics("AB", json::array()));
}

}  // namespace
}  // namespace progression
