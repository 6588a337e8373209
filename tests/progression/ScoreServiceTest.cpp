/*
 * Checks how match points become stored totals and how a score becomes a rank. Points wait in the
 * service until the own record has been read, are added to the stored total and go up as an
 * UpdateScore call, whose outcome reaches OnScoreSubmitted. Ranks combine the bucket lists loaded
 * by UpdateMeta with the distribution of the one bucket that holds the score. The fake database
 * queues reads and calls and answers the oldest first, so each test decides when an answer arrives
 * and what happens in between.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeAccount.h"
#include "FakeDatabase.h"
#include "progression/ScoreService.h"

namespace progression {
namespace {

using nlohmann::json;
using rules::RuleSet;
using test::FakeAccount;
using test::FakeDatabase;

constexpr const char* kOwn = "A1B2C3D4E5F60718";
constexpr const char* kOther = "0F0F0F0F0F0F0F0F";
constexpr const char* kThird = "ABCDEF0123456789";

class ScoreServiceTest : public ::testing::Test {
  protected:
    // The login comes before the service exists, so the service sees no account change and starts
    // without a read. Tests can therefore count reads from zero.
    ScoreServiceTest() {
        account_.LogIn(kOwn);
        service_ = std::make_unique<ScoreService>(connector_, account_);
        submitted_ = service_->OnScoreSubmitted.Subscribe([this](const std::string& id, bool ok) {
            submissions_.push_back({id, ok});
        });
    }

    test::ConnectedFake fake_;
    FirebaseConnector& connector_ = fake_.connector;
    FakeDatabase* db_ = fake_.db;
    FakeAccount account_;
    std::unique_ptr<ScoreService> service_;
    std::vector<std::pair<std::string, bool>> submissions_;
    // Declared last and so destroyed first, before the service and the vector its handler writes
    // to. It is tied to the first service: a test that replaces service_ gets no further entries
    // in submissions_.
    engine::Subscription submitted_;
};

TEST(EntryString, PadsToFiveDigitsAndReadsBack) {
    struct Case {
        int64_t score;
        const char* prefix;
    };
    // Five digits are a minimum width, not a limit: 100000 keeps all six. A negative score is
    // written as zero.
    for (const Case& c : {Case{7, "00007_"}, Case{42, "00042_"}, Case{12345, "12345_"},
                          Case{100000, "100000_"}, Case{-3, "00000_"}}) {
        const std::string entry = EntryString(c.score, 1766600000123);
        EXPECT_EQ(entry, std::string(c.prefix) + "1766600000123") << c.score;
    }
    // Entries are compared as text, so "100000_1" sorts below "99999_" because '1' comes before
    // '9'. A six-digit score thus still falls under the upper bound that the first leaderboard
    // page queries with.
    EXPECT_LT(EntryString(100000, 1), std::string("99999_"));
    EXPECT_EQ(EntryScore("00042_1766600000123"), 42);
    // Without an underscore the whole string is the score; text that yields no number gives -1,
    // which sets it apart from a real score of 0.
    EXPECT_EQ(EntryScore("17"), 17);
    EXPECT_EQ(EntryScore("abc_12"), -1);
    EXPECT_EQ(EntryScore(""), -1);
}

TEST(PlayerIds, OnlyHexadecimalIdsBecomePaths) {
    // Both letter cases pass, and the length may run from 1 to 32; the bad list holds the same 32
    // characters with one more added.
    for (const char* good : {"A", "a1b2", "0123456789ABCDEF0123456789abcdef"})
        EXPECT_TRUE(IsValidPlayerId(good)) << good;
    for (const char* bad :
         {"", "../x", "AB/CD", "G123", "0123456789ABCDEF0123456789abcdef0", "12 34"})
        EXPECT_FALSE(IsValidPlayerId(bad)) << bad;
}

TEST_F(ScoreServiceTest, PointsAreAddedToTheStoredTotalOfTheCapturedRuleSet) {
    // The active rule set is global and is read when SetScoreWin runs, not when the answer
    // arrives. The 2 points for the win therefore go to the English total, 10 + 2 = 12, and the
    // Brazilian 3 stays as it was.
    rules::RulesData::Instance().activeRuleSet = RuleSet::English;
    service_->SetScoreWin();
    // The player starts a Brazilian match before the own record arrives.
    rules::RulesData::Instance().activeRuleSet = RuleSet::Brazilian;
    ASSERT_EQ(db_->reads.size(), 1u);
    EXPECT_EQ(db_->reads.front().Path, std::string("all_scores/") + kOwn);
    db_->AnswerRead({{"name", "Tester"}, {"score", "00010_5"}, {"score_br", "00003_4"}});
    ASSERT_EQ(db_->calls.size(), 1u);
    const FakeDatabase::PendingCall call = db_->AnswerCall();
    EXPECT_EQ(call.Function, "UpdateScore");
    EXPECT_EQ(call.Data["ID"], kOwn);
    // English is sent as 1 and Brazilian as 0.
    EXPECT_EQ(call.Data["RuleSet"], 1);
    // Only the score and its underscore are compared, because the rest of the entry is not fixed
    // by the test.
    EXPECT_EQ(call.Data["score"].get<std::string>().substr(0, 6), "00012_");
    EXPECT_EQ(service_->GetPlayerScore(RuleSet::English), 12);
    EXPECT_EQ(service_->GetPlayerScore(RuleSet::Brazilian), 3);
    EXPECT_EQ(submissions_, (std::vector<std::pair<std::string, bool>>{{kOwn, true}}));
}

TEST_F(ScoreServiceTest, AFailedReadKeepsThePointsUntilTheNextSuccessfulRead) {
    service_->AddScore(2, RuleSet::Brazilian);
    // The false marks a failed read. A null answer without it is a successful read that found no
    // record, and there the points are submitted on a base of zero.
    db_->AnswerRead(nullptr, false);
    // The stored total is unknown: nothing may be written over it.
    EXPECT_TRUE(db_->calls.empty());
    EXPECT_TRUE(service_->HasPendingPoints());
    service_->UpdatePlayerScore();
    // The 2 points kept from before are added to this total: 40 + 2 = 42.
    db_->AnswerRead({{"score_br", "00040_1"}});
    ASSERT_EQ(db_->calls.size(), 1u);
    EXPECT_EQ(db_->calls.front().Data["score"].get<std::string>().substr(0, 6), "00042_");
    EXPECT_EQ(db_->calls.front().Data["RuleSet"], 0);
}

TEST_F(ScoreServiceTest, APlayerWithoutARecordSubmitsJustThePoints) {
    service_->AddScore(1, RuleSet::English);
    db_->AnswerRead(nullptr);
    ASSERT_EQ(db_->calls.size(), 1u);
    EXPECT_EQ(db_->calls.front().Data["score"].get<std::string>().substr(0, 6), "00001_");
}

TEST_F(ScoreServiceTest, TwoResultsAreSubmittedOneAfterTheOther) {
    service_->AddScore(2, RuleSet::English);
    service_->AddScore(1, RuleSet::English);
    // One read serves both results. The first goes up as 5 + 2 = 7, and the second waits for that
    // call's answer so that it can build on the new total, 7 + 1 = 8.
    db_->AnswerRead({{"score", "00005_1"}});
    ASSERT_EQ(db_->calls.size(), 1u);
    EXPECT_EQ(db_->AnswerCall().Data["score"].get<std::string>().substr(0, 6), "00007_");
    ASSERT_EQ(db_->calls.size(), 1u);
    EXPECT_EQ(db_->AnswerCall().Data["score"].get<std::string>().substr(0, 6), "00008_");
    EXPECT_FALSE(service_->HasPendingPoints());
}

TEST_F(ScoreServiceTest, PointsRefusedBeforeTheServerRecordedTheResultGoUpAgain) {
    std::vector<std::function<void()>> due;
    // This service hands its delayed work to the test, which runs it by hand in place of waiting.
    service_ = std::make_unique<ScoreService>(
        connector_, account_, [&](double, std::function<void()> work) { due.push_back(work); });
    service_->AddScore(2, RuleSet::English);
    db_->AnswerRead({{"score", "00004_1"}});
    db_->AnswerCall(false, nullptr, "PERMISSION_DENIED");
    ASSERT_EQ(due.size(), 1u);
    EXPECT_TRUE(service_->HasPendingPoints());
    // The retry reads the record again before it submits, so the points are added to a current
    // total: 4 + 2 = 6.
    due.back()();
    db_->AnswerRead({{"score", "00004_1"}});
    EXPECT_EQ(db_->AnswerCall().Data["score"].get<std::string>().substr(0, 6), "00006_");
    EXPECT_FALSE(service_->HasPendingPoints());
    // A result the server never records is given up after a few tries.
    service_->AddScore(2, RuleSet::English);
    for (int attempt = 1; attempt <= ScoreService::kScoreAttempts; ++attempt) {
        db_->AnswerRead({{"score", "00006_1"}});
        db_->AnswerCall(false, nullptr, "PERMISSION_DENIED");
        if (attempt < ScoreService::kScoreAttempts)
            due.back()();
    }
    // One entry is left from the first half, and the loop adds one for each refusal but the last,
    // so 1 + (kScoreAttempts - 1) entries in all. The last refusal drops the points and schedules
    // nothing.
    EXPECT_EQ(due.size(), static_cast<size_t>(ScoreService::kScoreAttempts));
    EXPECT_FALSE(service_->HasPendingPoints());
    EXPECT_TRUE(db_->reads.empty());
}

TEST_F(ScoreServiceTest, ADefeatSubmitsNothing) {
    // Zero points are reported as not submitted at once, without reading the record.
    service_->AddScore(0, RuleSet::English);
    EXPECT_TRUE(db_->reads.empty());
    EXPECT_TRUE(db_->calls.empty());
    EXPECT_EQ(submissions_, (std::vector<std::pair<std::string, bool>>{{kOwn, false}}));
}

TEST_F(ScoreServiceTest, AnAccountSwitchDropsTheOwnRecordAndReloads) {
    service_->UpdatePlayerScore();
    account_.LogIn(kOther);
    // The answer for the first account comes late and is not taken for the second.
    db_->AnswerRead({{"score", "00050_1"}});
    // Still -1 means unknown: the 50 belongs to the previous account and must not become the base
    // for this one's points.
    EXPECT_EQ(service_->GetPlayerScore(RuleSet::English), -1);
    ASSERT_EQ(db_->reads.size(), 1u);
    EXPECT_EQ(db_->reads.front().Path, std::string("all_scores/") + kOther);
    db_->AnswerRead({{"score", "00004_1"}});
    EXPECT_EQ(service_->GetPlayerScore(RuleSet::English), 4);
    EXPECT_EQ(service_->GetPlayerUserScore()->PlayerID, kOther);
}

TEST_F(ScoreServiceTest, OtherPlayersAnswersCarryTheirIds) {
    std::vector<std::pair<std::string, bool>> seen;
    auto sub = service_->OnEnemyScoreUpdate.Subscribe([&](const std::string& id, bool ok) {
        seen.push_back({id, ok});
    });
    service_->GetScoreForPlayerId(kOther);
    service_->GetScoreForPlayerId(kThird);
    service_->GetScoreForPlayerId("../meta");
    db_->AnswerRead({{"score", "00030_1"}});
    db_->AnswerRead(nullptr);
    // The malformed id is refused on the spot, so its report precedes the two that wait for a
    // read. A missing record counts as a failure here and leaves that player's score at -1.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                        {"../meta", false}, {kOther, true}, {kThird, false}}));
    EXPECT_EQ(service_->GetEnemyScore(kOther, RuleSet::English), 30);
    EXPECT_EQ(service_->GetEnemyScore(kThird, RuleSet::English), -1);
    EXPECT_TRUE(db_->reads.empty());
}

// Three buckets: 0-9 with 5 players, 10-19 with 3, 20-99 with 2.
json Meta() {
    // Bucket3 has neither MaxScore nor Counter, so it adds no players to the sums below.
    return {{"Bucket0", {{"MinScore", 0}, {"MaxScore", 9}, {"Counter", 5}}},
            {"Bucket1", {{"MinScore", 10}, {"MaxScore", 19}, {"Counter", 3}}},
            {"Bucket2", {{"MinScore", 20}, {"MaxScore", 99}, {"Counter", 2}}},
            {"Bucket3", {{"MinScore", 100}}}};
}

TEST_F(ScoreServiceTest, RanksCountHigherBucketsAndDistinctHigherScores) {
    std::vector<std::tuple<RankRequest, bool, int64_t>> ranks;
    auto sub =
        service_->OnRankReceived.Subscribe([&](const RankRequest& request, bool ok, int64_t rank) {
            ranks.emplace_back(request, ok, rank);
        });
    service_->UpdateMeta();
    db_->AnswerRead(Meta());   // English
    db_->AnswerRead(nullptr);  // Brazilian: none yet
    // Both rule sets need their buckets before HasMeta holds, yet English ranks can already be
    // asked for.
    EXPECT_FALSE(service_->HasMeta());
    EXPECT_EQ(service_->GetRank(5, RuleSet::Brazilian), -1);
    EXPECT_EQ(service_->GetRank(-1, RuleSet::English), -1);
    // A score of 0 needs no distribution: the 3 + 2 players of the higher buckets, plus one, make
    // rank 6.
    EXPECT_EQ(service_->GetRank(0, RuleSet::English), 6);
    EXPECT_EQ(service_->GetRank(500, RuleSet::English), 1);  // in no bucket
    // Two scores of one bucket wait for the same distribution, each for its own answer.
    EXPECT_EQ(service_->GetRank(15, RuleSet::English), 0);
    EXPECT_EQ(service_->GetRank(12, RuleSet::English), 0);
    ASSERT_EQ(db_->reads.size(), 1u);
    EXPECT_EQ(db_->reads.front().Path, "ranks/en/buckets/Bucket1");
    // For 15 only 19 lies higher with players in it, since 17 has none: 1 + 2 + 1 = 4. For 12 both
    // 15 and 19 count: 5.
    db_->AnswerRead({{"12", 3}, {"15", 1}, {"17", 0}, {"19", 1}});
    using Rank = std::tuple<RankRequest, bool, int64_t>;
    EXPECT_EQ(ranks, (std::vector<Rank>{{{15, RuleSet::English}, true, 1 + 2 + 1},
                                        {{12, RuleSet::English}, true, 1 + 2 + 2}}));
    // The distribution is kept, so this rank comes back directly. The three players on 12 count as
    // one score, giving 12, 15 and 19.
    EXPECT_EQ(service_->GetRank(10, RuleSet::English), 1 + 2 + 3);
}

TEST(CalculateRank, EachHigherScoreWithPlayersCountsOnce) {
    ScoreDistribution distribution{0, {{12, 3}, {15, 0}, {20, 1}}};
    // 12 and 20 count once each whatever their number of players, and 15 is skipped because nobody
    // holds it.
    EXPECT_EQ(CalculateRank(distribution, 10), 2);
    EXPECT_EQ(CalculateRank(ScoreDistribution{0, {{30, 4}}}, 10), 0);
}

TEST_F(ScoreServiceTest, AFailedDistributionReportsNoRank) {
    std::vector<bool> answers;
    // Folds both values into one flag: it is false only when ok is false and the rank is -1.
    auto sub = service_->OnRankReceived.Subscribe(
        [&](const RankRequest&, bool ok, int64_t rank) { answers.push_back(ok || rank != -1); });
    service_->UpdateMeta();
    db_->AnswerRead(Meta());
    db_->AnswerRead(Meta());
    EXPECT_EQ(service_->GetRank(25, RuleSet::Brazilian), 0);
    db_->AnswerRead(nullptr, false);
    EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(ScoreServiceTest, AnswersAfterTheServiceIsGoneAreDropped) {
    service_->UpdatePlayerScore();
    service_.reset();
    // The open read outlives the service, so its handler must notice that the service is gone. The
    // test passes by getting past this line.
    db_->AnswerRead({{"score", "00001_1"}});
    SUCCEED();
}

}  // namespace
}  // namespace progression
