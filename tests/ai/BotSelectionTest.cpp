/*
 * Checks how the level and persona of the next bot follow from stored results, and how a
 * difficulty value picks a search profile. BotSelection takes the level, the defeat counter and
 * the previous name from the preference store, and the personas and the defeat limit from the
 * settings singleton. Both are process-wide, so the fixture gives each test an empty store and
 * known personas, then puts the settings back. Draws come from a scripted source, which makes
 * every persona choice repeatable.
 */
#include "ai/BotSelection.h"

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "engine/PreferenceStore.h"
#include "settings/Storage.h"

namespace ai::test {
namespace {

using settings::Difficulty;
using settings::OnlineBotConfig;

class BotSelectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A missing key has a meaning of its own in these tests, so nothing may remain from an
        // earlier test's store.
        engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
        saved_ = settings::Storage::Instance().BotConfigs;
        savedDefeats_ = settings::Storage::Instance().maxBotDefeats;
        // The level table below depends on this limit: one defeat leaves the level alone, the
        // second lowers it.
        settings::Storage::Instance().maxBotDefeats = 2;
        // Easy has two personas, so avoiding the previous name leaves a real alternative there;
        // Normal and Hard have one each.
        UsePersonas({{"Ana", "B1", Difficulty::Easy, "6", 1},
                     {"Bia", "B2", Difficulty::Easy, "7", 2},
                     {"Caio", "B3", Difficulty::Normal, "8", 3},
                     {"Davi", "B4", Difficulty::Hard, "9", 4}});
    }
    // The singleton and the installed store outlive the fixture, so other suites would otherwise
    // see these personas and results.
    void TearDown() override {
        settings::Storage::Instance().BotConfigs = saved_;
        settings::Storage::Instance().maxBotDefeats = savedDefeats_;
        engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
    }
    static void UsePersonas(std::vector<OnlineBotConfig> personas) {
        settings::Storage::Instance().BotConfigs = std::move(personas);
    }
    static engine::PreferenceStore& Prefs() { return engine::PreferenceStore::Get(); }
    static std::string Previous() {
        return Prefs().GetString(BotSelection::BOT_NAME_PREVIOUS_MATCH_KEY, "");
    }

  private:
    std::vector<OnlineBotConfig> saved_;
    int32_t savedDefeats_ = 2;
};

TEST_F(BotSelectionTest, LevelFollowsTheResults) {
    struct Case {
        std::optional<int32_t> level;
        std::optional<int32_t> defeats;
        int32_t expected;
    };
    // A counter of 0 raises the level by one, up to 3. Reaching the limit of 2 lowers it by one,
    // down to 1, and 5 defeats lower it no further than 2 do: level 3 becomes 2 either way.
    // Without a counter the level stays, and without a level it is 1.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 1},
        {1, 0, 2},
        {2, 0, 3},
        {3, 0, 3},
        {2, 1, 2},
        {2, 2, 1},
        {3, 2, 2},
        {1, 2, 1},
        {3, 5, 2},
        {2, std::nullopt, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "level " << c.level.value_or(-1) << " defeats " << c.defeats.value_or(-1));
        // Absent values are cases too, so the keys written by the previous round have to go.
        Prefs().DeleteAll();
        if (c.level)
            BotSelection::SetCurrentBotDifficulty(*c.level);
        if (c.defeats)
            Prefs().SetInt(BotSelection::BOT_DEFEATS_KEY, *c.defeats);
        ScriptedRandom random({0});
        const OnlineBotConfig bot = BotSelection::GetBotConfig(random.Source());
        // Read after the selection, when the level reported is already the adjusted one.
        EXPECT_EQ(BotSelection::GetBotDifficulty(), c.expected);
        EXPECT_EQ(static_cast<int32_t>(bot.Difficulty), c.expected);
        EXPECT_EQ(BotSelection::GetDefeatCounter(), c.defeats.value_or(-1))
            << "only the end of a bot match changes the counter";
    }
}

TEST_F(BotSelectionTest, DefeatCounter) {
    // With nothing stored the counter reads -1, which is neither a win nor a defeat.
    EXPECT_EQ(BotSelection::GetDefeatCounter(), -1);
    EXPECT_FALSE(BotSelection::LastMatchWasWin());
    // The first-ever defeat counts as one, not as the 0 that reads as a win.
    BotSelection::IncrementBotDefeatCounter();
    EXPECT_EQ(BotSelection::GetDefeatCounter(), 1);
    EXPECT_FALSE(BotSelection::LastMatchWasWin());
    BotSelection::IncrementBotDefeatCounter();
    // The second defeat reaches the limit of 2; the check does not wait for a third.
    EXPECT_TRUE(BotSelection::MoreThanAllowedDefeatsInRow());
    BotSelection::ResetBotDefeatCounter();
    // A reset counts as a win, unlike the -1 of an empty store.
    EXPECT_TRUE(BotSelection::LastMatchWasWin());
    EXPECT_FALSE(BotSelection::MoreThanAllowedDefeatsInRow());
}

TEST_F(BotSelectionTest, PersonaDiffersFromThePreviousOne) {
    BotSelection::SetCurrentBotDifficulty(1);
    Prefs().SetString(BotSelection::BOT_NAME_PREVIOUS_MATCH_KEY, "Ana");
    ScriptedRandom random({0});
    EXPECT_EQ(BotSelection::GetUniqueNamedOnlineBotConfig(random.Source()).Name, "Bia");
    // Without Ana only Bia is left, yet an index is still drawn, from the range 0 to 0, so the
    // script must hold one number for it.
    EXPECT_EQ(random.asked, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
    EXPECT_EQ(Previous(), "Bia");
    // The next selection then avoids Bia.
    ScriptedRandom next({0});
    EXPECT_EQ(BotSelection::GetUniqueNamedOnlineBotConfig(next.Source()).Name, "Ana");
}

TEST_F(BotSelectionTest, FallbacksWhenTheLevelHasNoOtherPersona) {
    struct Case {
        const char* what;
        std::vector<OnlineBotConfig> personas;
        int32_t level;
        const char* previous;
        const char* expectedName;
        int32_t expectedDifficulty;
    };
    // In the second case Caio is excluded as the previous name, and Davi, Hard in his own entry,
    // comes back with difficulty 1. Level 7 matches no difficulty, so Caio keeps his Normal, which
    // is 2.
    const Case cases[] = {
        {"the only persona of the level bears the previous name",
         {{"Ana", "B1", Difficulty::Easy, "6", 1}, {"Caio", "B3", Difficulty::Normal, "8", 3}},
         1,
         "Ana",
         "Ana",
         1},
        {"no persona of the level: another one plays at the level",
         {{"Caio", "B3", Difficulty::Normal, "8", 3}, {"Davi", "B4", Difficulty::Hard, "9", 4}},
         1,
         "Caio",
         "Davi",
         1},
        {"no persona at all", {}, 2, "", "", 2},
        {"a stored level that is no level keeps the persona's own",
         {{"Caio", "B3", Difficulty::Normal, "8", 3}},
         7,
         "",
         "Caio",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UsePersonas(c.personas);
        BotSelection::SetCurrentBotDifficulty(c.level);
        Prefs().SetString(BotSelection::BOT_NAME_PREVIOUS_MATCH_KEY, c.previous);
        // Numbers left over fail nothing, so two zeros serve every case, however many draws it
        // makes up to two.
        ScriptedRandom random({0, 0});
        const OnlineBotConfig bot = BotSelection::GetUniqueNamedOnlineBotConfig(random.Source());
        EXPECT_EQ(bot.Name, c.expectedName);
        EXPECT_EQ(static_cast<int32_t>(bot.Difficulty), c.expectedDifficulty);
        // The name is recorded on the fallback paths as well, even when it repeats the previous
        // one.
        EXPECT_EQ(Previous(), c.expectedName);
    }
}

TEST(ProfileForDifficultyTest, MapsTheDifficultyValueToItsProfile) {
    settings::Storage storage;
    // Slot i gets MAN 10 + i, so the value returned tells which slot was read.
    for (int i = 0; i < 3; ++i)
        storage.AIProfiles[static_cast<std::size_t>(i)].MAN = 10.0 + i;
    storage.ProfileIndexEasy = 2;
    storage.ProfileIndexHard = 0;
    EXPECT_EQ(AIController::ProfileForDifficulty(1, storage).MAN, 12.0);
    EXPECT_EQ(AIController::ProfileForDifficulty(2, storage).MAN, 11.0);
    EXPECT_EQ(AIController::ProfileForDifficulty(3, storage).MAN, 10.0);
    // 9 is no difficulty; the result is the value of slot 0, which is also Hard's slot here.
    EXPECT_EQ(AIController::ProfileForDifficulty(9, storage).MAN, 10.0);
    // Index 5 lies past the three slots filled above, and the result is again the value given to
    // slot 0.
    storage.ProfileIndexNormal = 5;
    EXPECT_EQ(AIController::ProfileForDifficulty(2, storage).MAN, 10.0);
}

}  // namespace
}  // namespace ai::test
