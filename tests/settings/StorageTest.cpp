/*
 * Checks where settings values come from: built-in defaults, a JSON file laid over them field by
 * field, and the preference store for the color choice and the boarding marker. The fixture gives
 * every test an empty preference store and its own temporary folder. Tests of the file write their
 * JSON with Write, construct a Storage from the returned path and compare its values. A LogCapture
 * created before the Storage shows whether loading reported anything.
 */
#include "settings/Storage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "settings/BoardingSetupStates.h"
#include "settings/PlayerPrefKeys.h"

namespace settings {
namespace {

// Collects log lines for as long as it lives. The sink holds this object's address, so a capture
// must stay where it was constructed and not be copied or moved. The scope is declared after the
// lines because members are destroyed in reverse: the sink goes first, while the vector it writes
// to still exists.
struct LogCapture {
    std::vector<std::pair<engine::LogLevel, std::string>> lines;
    engine::LogSinkScope scope{[this](engine::LogLevel level, std::string_view line) {
        lines.emplace_back(level, std::string(line));
    }};
    // The level must match exactly, while the text only needs to contain the part.
    bool Has(engine::LogLevel level, const std::string& part) const {
        for (const auto& [l, text] : lines) {
            if (l == level && text.find(part) != std::string::npos)
                return true;
        }
        return false;
    }
};

class StorageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
        // The process id and test name keep parallel test runs out of each other's folders. Ids
        // are reused, so leftovers of an aborted run are removed before the folder is created.
        dir_ = std::filesystem::temp_directory_path() /
               ("storage-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        // An ofstream creates a file but not its parent folders, so Settings has to exist before
        // Write is called.
        std::filesystem::create_directories(dir_ / "Settings");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // The temporary stream closes at the end of its statement, so the text is on disk when the
    // path is returned.
    std::filesystem::path Write(const std::string& text) {
        const auto file = Storage::SettingsFileIn(dir_);
        std::ofstream(file) << text;
        return file;
    }
    std::filesystem::path dir_;
};

TEST_F(StorageTest, FreshStoreHasTheDesignDefaults) {
    const Storage s;
    EXPECT_EQ(s.DifficultyEasy(), 1);
    EXPECT_EQ(s.DifficultyNormal(), 2);
    EXPECT_EQ(s.DifficultyHard(), 3);
    EXPECT_EQ(s.EmptyMoveLimit(), 15);
    EXPECT_EQ(s.EmptyMoveLimitWarning(), 10);
    EXPECT_EQ(s.EmptyMoveDrawLimit(), 3);
    EXPECT_EQ(s.MaxManCounterForDraw, 3);
    EXPECT_EQ(s.ScoreForWin(), 2);
    EXPECT_EQ(s.ScoreForDraw(), 1);
    EXPECT_EQ(s.ScoreForDefeat(), 0);
    EXPECT_EQ(s.MaxBotDefeats(), 2);
    EXPECT_EQ(s.ProfileIndexEasy, 0);
    EXPECT_EQ(s.ProfileIndexNormal, 1);
    EXPECT_EQ(s.ProfileIndexHard, 2);
    EXPECT_FLOAT_EQ(s.TimerLength, 37.5f);
    EXPECT_FLOAT_EQ(s.TimerWarning, 0.65f);
    EXPECT_FLOAT_EQ(s.TimerWarningLast, 0.85f);
    EXPECT_EQ(s.FirstBoarding, 3);
    EXPECT_EQ(s.BoardingCheck, 10);
    const AIConfig profile = s.AIProfiles[1];
    EXPECT_DOUBLE_EQ(profile.MAN, 5.0);
    EXPECT_DOUBLE_EQ(profile.KING, 7.75);
    EXPECT_DOUBLE_EQ(profile.LOST, -3.0);
    EXPECT_FALSE(profile.EnableRandomChoices);
    EXPECT_FLOAT_EQ(profile.FullRandomFactor, 20.0f);
    EXPECT_EQ(OnlineBotConfig{}.Difficulty, Difficulty::Easy);
}

TEST_F(StorageTest, FreshInstallationChoosesBlack) {
    EXPECT_EQ(Storage::GetColorSelectionCurrent(), ColorSelectionTypes::Black);
    Storage::SetColorSelectionCurrent(ColorSelectionTypes::White);
    // White is stored as the number 1. Before the first write nothing is stored, and that reads as
    // Black.
    EXPECT_EQ(engine::PreferenceStore::Get().GetInt("ColorSelection"), 1);
    EXPECT_EQ(Storage::GetColorSelectionCurrent(), ColorSelectionTypes::White);
    // A number outside the enumeration, here 7, reads as White and not as the default Black.
    EXPECT_EQ(Storage::GetColorSelectionForInt(7), ColorSelectionTypes::White);
    EXPECT_EQ(Storage::GetColorSelectionForInt(0), ColorSelectionTypes::Black);
}

TEST_F(StorageTest, DifficultyDepthsAndTheirBounds) {
    const Storage s;
    EXPECT_EQ(s.GetDifficulty(Difficulty::Normal), 2);
    EXPECT_EQ(s.GetDifficulty(Difficulty::Hard), 3);
    // The exception is caught by hand because its message is checked too, which EXPECT_THROW can't
    // do. The values 4 and 0 lie just outside the range of 1 to 3.
    try {
        (void)s.GetDifficulty(static_cast<Difficulty>(4));
        FAIL() << "difficulty 4 was accepted";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("difficulty"), std::string::npos);
    }
    EXPECT_THROW((void)s.GetDifficulty(static_cast<Difficulty>(0)), std::out_of_range);
}

TEST_F(StorageTest, AvatarForADifficultyOrTheDefault) {
    Storage s;
    s.avatarEasy = 11;
    s.avatarNormal = 12;
    s.avatarHard = 13;
    // The argument is compared with the configured search depths, which are 1, 2 and 3 by default.
    // Depth 9 belongs to no difficulty and gives the default avatar.
    EXPECT_EQ(s.GetAvatarSelectionForDifficulty(1), 11);
    EXPECT_EQ(s.GetAvatarSelectionForDifficulty(3), 13);
    EXPECT_EQ(s.GetAvatarSelectionForDifficulty(9), Storage::DEFAULT_AVATAR_SELECTION_ID);
    // Equal depths match the first difficulty in order.
    s.difficultyNormal = 1;
    // Easy and Normal now both have depth 1; the answer is Easy's 11, not Normal's 12.
    EXPECT_EQ(s.GetAvatarSelectionForDifficulty(1), 11);
}

TEST_F(StorageTest, FileValuesOverrideAndMissingFieldsKeepDefaults) {
    LogCapture log;
    const Storage s(Write(R"({"emptyMoveLimit": 20, "GameScene": "Board",
        "AIProfiles": [{"MAN": 6.5}],
        "BotConfigs": [{"Name": "Ana", "PlayFabID": "B1", "Difficulty": 3,
                        "avatarSelection": "7", "badgesSelection": 4}]})"));
    EXPECT_EQ(s.EmptyMoveLimit(), 20);
    EXPECT_EQ(s.GameScene, "Board");
    EXPECT_EQ(s.EmptyMoveLimitWarning(), 10);
    EXPECT_FLOAT_EQ(s.TimerLength, 37.5f);
    // Defaults also fill gaps inside list entries: this profile names MAN alone, so MAN becomes
    // 6.5 and KING keeps 7.75.
    EXPECT_DOUBLE_EQ(s.AIProfiles[0].MAN, 6.5);
    EXPECT_DOUBLE_EQ(s.AIProfiles[0].KING, 7.75);
    ASSERT_EQ(s.BotConfigs.size(), 1u);
    EXPECT_EQ(s.BotConfigs[0].Name, "Ana");
    EXPECT_EQ(s.BotConfigs[0].Difficulty, Difficulty::Hard);
    EXPECT_EQ(s.BotConfigs[0].badgesSelection, 4);
    // Missing fields are normal and must not be reported.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(StorageTest, WrongTypesAreReportedAndKeepDefaults) {
    LogCapture log;
    const Storage s(Write(R"({"emptyMoveLimit": "many", "BotConfigs": [{"Difficulty": 7}]})"));
    EXPECT_EQ(s.EmptyMoveLimit(), 15);
    // A bad field costs only itself: the entry stays in the list and its Difficulty falls back to
    // Easy.
    ASSERT_EQ(s.BotConfigs.size(), 1u);
    EXPECT_EQ(s.BotConfigs[0].Difficulty, Difficulty::Easy);
    EXPECT_TRUE(log.Has(engine::LogLevel::Warning, "emptyMoveLimit"));
    EXPECT_TRUE(log.Has(engine::LogLevel::Warning, "Difficulty"));
}

TEST_F(StorageTest, UnreadableFilesAreReportedAndDefaultsUsed) {
    // The first text isn't JSON at all; the second is valid JSON but has an array where an object
    // is needed.
    for (const std::string text : {"{ not json", "[1, 2]"}) {
        // A new capture for each text keeps the error of the first from satisfying the check of
        // the second.
        LogCapture log;
        const Storage s(Write(text));
        EXPECT_EQ(s.EmptyMoveLimit(), 15);
        EXPECT_TRUE(log.Has(engine::LogLevel::Error, "Storage.json")) << text;
    }
    LogCapture log;
    const Storage missing(dir_ / "nowhere.json");
    EXPECT_EQ(missing.DifficultyHard(), 3);
    EXPECT_TRUE(log.Has(engine::LogLevel::Error, "nowhere.json"));
}

TEST_F(StorageTest, ShippedSettingsLoadCleanly) {
    LogCapture log;
    // Load fills what Instance() returns, whereas the tests above construct a Storage of their
    // own.
    Storage::Load(CHECKERS_ASSETS_DIR);
    const Storage& s = Storage::Instance();
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(s.EmptyMoveLimit(), 15);
    EXPECT_EQ(s.LoadingScene, "LoadingScreen");
    EXPECT_EQ(s.MainMenuScene, "MainMenu");
    EXPECT_EQ(s.TransitionScene, "Transition");
    EXPECT_GE(s.BotConfigs.size(), 3u);
    for (const Difficulty d : {Difficulty::Easy, Difficulty::Normal, Difficulty::Hard}) {
        // The comparison adds 0 or 1 for each bot, so this counts the personas of one difficulty.
        int count = 0;
        for (const auto& bot : s.BotConfigs)
            count += bot.Difficulty == d;
        EXPECT_GE(count, 1) << "no bot persona for difficulty " << static_cast<int>(d);
    }
}

TEST_F(StorageTest, BoardingMarkerFollowsTheAvatarSelection) {
    EXPECT_FALSE(BoardingSetupStates::IsComingFromAvatarSelection());
    BoardingSetupStates::NavigatedToAvatarSelection();
    EXPECT_TRUE(BoardingSetupStates::IsComingFromAvatarSelection());
    // The marker is kept in the preference store as the number 1, so the test depends on the empty
    // store from SetUp to begin with false.
    EXPECT_EQ(engine::PreferenceStore::Get().GetInt(PlayerPrefKeys::BOARDING_SETUP_STATES), 1);
    BoardingSetupStates::ResetNavigationMarker();
    EXPECT_FALSE(BoardingSetupStates::IsComingFromAvatarSelection());
}

}  // namespace
}  // namespace settings
