/*
 * Opens the shipped match history and profile scenes over real progression services and checks
 * what their rows, texts and markers show. The services talk to a fake database that queues reads
 * and calls, so a test decides when each answer arrives and with what. The screens reach the
 * services through the global screen feeds, which the fixture fills before a scene is loaded and
 * empties afterwards. After an answer or a stored change the tests usually run a frame before they
 * look at the canvas.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "EngineFixture.h"
#include "FakeAccount.h"
#include "FakeDatabase.h"
#include "engine/PreferenceStore.h"
#include "engine/Resources.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "progression/MatchHistoryService.h"
#include "progression/ScoreService.h"
#include "progression/StatsService.h"
#include "progression/TimeHelper.h"
#include "ui/UiComponents.h"
#include "ui/localization/LocalizedText.h"
#include "ui/screens/LiveProgressFeed.h"
#include "ui/screens/MatchHistoryController.h"
#include "ui/screens/MenuControllerPlayerProfile.h"
#include "ui/screens/PlayerProfilePublicService.h"
#include "ui/screens/ScreenFeeds.h"

namespace ui {
namespace {

using nlohmann::json;
using progression::test::FakeAccount;
using progression::test::FakeDatabase;

constexpr const char* kOwn = "A1B2C3D4E5F60718";
constexpr const char* kOpponent = "00AA00AA00AA00AA";
constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 24 * kHour;

// One stored match against the same opponent. Rule set 1 is the one the rows label as English, and
// the default colour 1 is the one they mark as White.
json Record(int result, int colour = 1) {
    return {{"PlayerId", kOpponent},
            {"Opponent", "Bob"},
            {"Result", result},
            {"Color", colour},
            {"RuleSet", 1}};
}

// The shipped history and profile scenes over the real services on a fake database, the
// player logged in.
class HistoryScreensTest : public engine::test::EngineFixture {
  protected:
    HistoryScreensTest() {
        engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
        engine::Resources::Get().SetRoot(SOURCE_ASSETS);
        RegisterUiComponents();
        // The feeds take plain pointers to the fixture's members, so they must be filled before a
        // scene opens and emptied before the members go.
        ScreenFeeds::Instance().SetHistory({&history_, &stats_, &scores_});
        ScreenFeeds::Instance().SetProgress(std::make_unique<LiveProgressFeed>(scores_));
        // The own id is asked for at each call and not copied here, because the login happens only
        // after this.
        ScreenFeeds::Instance().SetProfiles(
            {nullptr, nullptr, [this] { return account_.PlayerId(); }});
        account_.LogIn(kOwn);
    }
    // The feeds and the profile selection live in singletons that outlast the fixture. They are
    // reset here, before the services they point to are destroyed with the members.
    ~HistoryScreensTest() override {
        PlayerProfilePublicService::Instance().FlushPlayerData();
        ScreenFeeds::Instance().SetHistory({});
        ScreenFeeds::Instance().SetProgress(nullptr);
        ScreenFeeds::Instance().SetProfiles({});
        engine::PreferenceStore::Install(nullptr);
    }
    // Answers the oldest read of that path; false when there is none.
    bool Answer(const std::string& path, json value) {
        // Matches by path and not by position, so a test need not know which other reads are
        // waiting.
        auto read = std::find_if(db_->reads.begin(), db_->reads.end(),
                                 [&](const auto& r) { return r.Path == path; });
        if (read == db_->reads.end())
            return false;
        // The callback is moved out and its entry erased before it runs. It may queue further
        // reads, and growing the container during the call could invalidate the iterator.
        auto done = std::move(read->Done);
        db_->reads.erase(read);
        done({true, std::move(value), ""});
        return true;
    }
    bool Calls(const std::string& function) const {
        return std::any_of(db_->calls.begin(), db_->calls.end(),
                           [&](const auto& c) { return c.Function == function; });
    }
    void Open(const std::string& scene) {
        runtime_.Scenes().LoadScene(scene);
        Frames(2);
    }
    // An empty path is allowed and asks for "Canvas/", which the profile tests use to reach the
    // controller.
    engine::SceneObject* Find(const std::string& path) {
        return runtime_.Scenes().Find("Canvas/" + path);
    }
    // A missing object counts as inactive, so false alone does not tell the two apart.
    bool Active(const std::string& path) {
        engine::SceneObject* object = Find(path);
        return object && object->ActiveInHierarchy();
    }
    // The marker for a missing object shows up in the failure message instead of crashing the
    // test.
    std::string TextOf(const std::string& path) {
        engine::SceneObject* object = Find(path);
        return object ? object->GetComponent<engine::Text>()->Value() : "<none>";
    }
    // Reads the localization key and not the displayed text, so the check does not depend on a
    // language table.
    std::string KeyOf(const std::string& path) {
        engine::SceneObject* object = Find(path);
        return object ? object->GetComponent<LocalizedText>()->key : "<none>";
    }

    // Must come first among these members: the database pointer and the services' connector are
    // both taken from it.
    progression::test::ConnectedFake fake_;
    FakeDatabase* db_ = fake_.db;
    FakeAccount account_;
    progression::MatchHistoryService history_{fake_.connector, account_};
    progression::StatsService stats_{fake_.connector, account_, {}};
    progression::ScoreService scores_{fake_.connector, account_};
};

TEST_F(HistoryScreensTest, RowsShowNewestFirstWithTheTemplateAndAgeOfTheirRecord) {
    // Read once, so that the ages of all four records are measured from the same moment.
    const int64_t now = progression::TimeHelper::GetTimestampSeconds();
    // The ages fall into four different labels: 59 minutes is recent, 30 hours is within the week,
    // 10 days within the month, and 31 days is beyond it.
    struct Case {
        int64_t age;
        int result;
        const char* resultKey;
        const char* timeKey;
    };
    // Newest first; a result other than 1 or 2 is shown as a draw.
    const Case cases[] = {
        {59 * 60, 1, "matchhistory_result_loss", "matchhistory_timesince_recent"},
        {30 * kHour, 2, "matchhistory_result_win", "matchhistory_timesince_week"},
        {10 * kDay, 3, "matchhistory_result_draw", "matchhistory_timesince_month"},
        {31 * kDay, 7, "matchhistory_result_draw", "matchhistory_timesince_while"},
    };
    json records = json::object();
    // Each record is keyed by its time in seconds, so the first lies at now - 3540. The json
    // object sorts its keys in ascending order, which puts the newest record last, and the screen
    // has to turn that round. The colour is the result modulo 2: results 1, 3 and 7 give White,
    // and 2 gives Black.
    for (const Case& c : cases)
        records[std::to_string(now - c.age)] = Record(c.result, c.result % 2);
    ASSERT_TRUE(Answer(std::string("all_matches/") + kOwn, records));
    Open("MatchHistory");
    EXPECT_FALSE(Active("NoEntry"));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::string row = "Container/Row" + std::to_string(i) + "/";
        EXPECT_EQ(KeyOf(row + "Result"), cases[i].resultKey);
        EXPECT_EQ(TextOf(row + "Time"), cases[i].timeKey);  // the key: no table loaded
        EXPECT_EQ(TextOf(row + "Name"), "Bob");
        EXPECT_EQ(TextOf(row + "RuleSet"), "title_ruleset_english");
        EXPECT_EQ(Active(row + "White"), cases[i].result % 2 == 1);
        EXPECT_EQ(Active(row + "Black"), cases[i].result % 2 == 0);
    }
    // Four records fill Row0 to Row3, so the next row has to be hidden.
    EXPECT_FALSE(Active("Container/Row4"));
}

TEST_F(HistoryScreensTest, TheListFollowsMatchesStoredWhileItIsShown) {
    // A null answer stands for a player with no stored matches, which must bring up the NoEntry
    // notice.
    ASSERT_TRUE(Answer(std::string("all_matches/") + kOwn, nullptr));
    Open("MatchHistory");
    EXPECT_TRUE(Active("NoEntry"));
    EXPECT_FALSE(Active("Container/Row0"));
    // The screen keeps a database stream open while it is shown. The end of this test checks that
    // leaving the scene closes it.
    EXPECT_TRUE(*db_->streamOpen);

    // One from this game, then one another device stored.
    progression::Match played;
    played.OpponentId = kOpponent;
    played.Opponent = "Bob";
    played.Result = rules::GameEnd::Player2Wins;
    played.Color = settings::ColorSelectionTypes::White;
    played.RuleSet = rules::RuleSet::Brazilian;
    // The match appears after one frame without any answer from the database.
    history_.SubmitMatch(played);
    Frames(1);
    EXPECT_FALSE(Active("NoEntry"));
    EXPECT_EQ(KeyOf("Container/Row0/Result"), "matchhistory_result_win");
    // The time is 60 seconds ahead, so Eve's record sorts above Bob's match, which was submitted a
    // moment ago and could otherwise share its second.
    json stored = {{std::to_string(progression::TimeHelper::GetTimestampSeconds() + 60),
                    {{"PlayerId", ""}, {"Opponent", "Eve"}, {"Result", 1}, {"Color", 0}}}};
    // The pushed value holds Eve's record alone. The list therefore has to merge it with the match
    // submitted here, not replace one with the other.
    db_->onChange({true, stored, ""});
    Frames(1);
    EXPECT_EQ(TextOf("Container/Row0/Name"), "Eve");
    EXPECT_FALSE(Active("Container/Row0/Button_Profile"));  // no id, no profile
    EXPECT_FALSE(Active("Container/Row0/RuleSet"));         // an older record: no rule set
    EXPECT_EQ(TextOf("Container/Row1/Name"), "Bob");        // not stored yet: kept

    Find("Button_Back")->GetComponent<engine::Button>()->Click();
    Frames(2);
    EXPECT_FALSE(*db_->streamOpen);
}

TEST_F(HistoryScreensTest, AnotherPlayersProfileShowsHisScoresAndWinsAndWritesNothing) {
    PlayerProfilePublicService::Instance().Select(kOpponent, "Bob");
    Open("PlayerProfile");
    auto* profile = Find("")->GetComponent<MenuControllerPlayerProfile>();
    EXPECT_FALSE(profile->IsOwn());
    EXPECT_EQ(KeyOf("Title"), "profile_title");
    EXPECT_EQ(TextOf("Card/Name"), "Bob");
    // These rows and buttons belong to the own profile only and must be hidden for anyone else.
    for (const char* row :
         {"Stats/Draws", "Stats/Defeats", "Stats/Totals", "Button_History", "Button_Avatar"})
        EXPECT_FALSE(Active(row)) << row;
    // Zeros are already shown while the statistics read is still waiting.
    EXPECT_EQ(TextOf("Stats/Wins/Online"), "0");

    // No statistics record: zeros are shown, and nothing is stored for him.
    ASSERT_TRUE(Answer(std::string("player_statistics/") + kOpponent, nullptr));
    Frames(1);
    EXPECT_EQ(TextOf("Stats/Wins/Easy"), "0");
    EXPECT_FALSE(Calls("UpdatePlayerStatistics"));

    // A Brazilian score without its rank yet; no English score: unranked.
    ASSERT_TRUE(Answer(std::string("all_scores/") + kOpponent,
                       {{"name", "Bob"}, {"score_br", progression::EntryString(5, 1)}}));
    Frames(1);
    // A standing shows its score, its rank or the unranked notice independently. With a score of 5
    // and no rank yet, only the score is visible, and the unranked notice must not appear in the
    // meantime.
    EXPECT_TRUE(Active("Standing/Brazilian/ScoreInfo"));
    EXPECT_EQ(TextOf("Standing/Brazilian/ScoreInfo/Value"), "5");
    EXPECT_FALSE(Active("Standing/Brazilian/RankInfo"));
    EXPECT_FALSE(Active("Standing/Brazilian/UnrankedInfo"));
    EXPECT_TRUE(Active("Standing/English/UnrankedInfo"));
    EXPECT_FALSE(Active("Standing/English/ScoreInfo"));

    // Opened without a name, the profile takes the one of his score record.
    PlayerProfilePublicService::Instance().Select(kOpponent, "");
    // Shows the open screen again for the new selection. No further read is answered before the
    // check, so the name has to come from the score record received above.
    profile->Show();
    EXPECT_EQ(TextOf("Card/Name"), "Bob");

    // Closing clears the selection.
    Find("Button_Back")->GetComponent<engine::Button>()->Click();
    Frames(2);
    // The selection sits in a singleton, so without this clearing the next profile opened would
    // still be the opponent's.
    EXPECT_EQ(PlayerProfilePublicService::Instance().CurrentlySelectedPlayerId(), "");
}

// Nothing is selected here, and that is what makes the screen show the logged-in player.
TEST_F(HistoryScreensTest, TheOwnProfileDrawsTheCachedRecordOnEachReport) {
    Open("PlayerProfile");
    auto* profile = Find("")->GetComponent<MenuControllerPlayerProfile>();
    EXPECT_TRUE(profile->IsOwn());
    EXPECT_EQ(profile->ActivePlayfabID(), kOwn);
    EXPECT_EQ(KeyOf("Title"), "profile_own_title");
    EXPECT_TRUE(Active("Stats/Totals"));
    EXPECT_TRUE(Active("Button_History"));
    ASSERT_TRUE(Answer(std::string("player_statistics/") + kOwn,
                       {{"wins", "3_0_1_12"}, {"draws", "1_1_1_1"}, {"defeats", "0_2_0_5"}}));
    Frames(1);
    // Each statistics string holds four counts, of which the first is Easy, the second Medium and
    // the last Online. "3_0_1_12" therefore gives 12 online wins. The online total is 12 + 1 + 5 =
    // 18, and the Easy total is 3 + 1 + 0 = 4.
    EXPECT_EQ(TextOf("Stats/Wins/Online"), "12");
    EXPECT_EQ(TextOf("Stats/Defeats/Medium"), "2");
    EXPECT_EQ(TextOf("Stats/Totals/Online"), "18");
    EXPECT_EQ(TextOf("Stats/Totals/Easy"), "4");
    // A later report draws the cache again; the screen asks for no second read.
    stats_.Increment(progression::ResultKind::Wins, progression::StatsColumn::Multiplayer);
    db_->AnswerCall();
    Frames(1);
    // One more multiplayer win on the cached 12.
    EXPECT_EQ(TextOf("Stats/Wins/Online"), "13");
    // Counts waiting reads whose path starts with the statistics prefix; rfind from position 0
    // matches only at the start.
    EXPECT_EQ(
        std::count_if(db_->reads.begin(), db_->reads.end(),
                      [](const auto& r) { return r.Path.rfind("player_statistics", 0) == 0; }),
        0);
}

}  // namespace
}  // namespace ui
