// Achievements as a new player gets them: checkers-server on a loopback port, two headless games
// (English and German) that each finish a match against the computer, open the achievements
// screen and store the progress.
#include "ImageSample.h"
#include "ProgramRun.h"

namespace {

namespace fs = std::filesystem;

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Logged in, a match against the computer from the main menu, drawn through the test hook, up
// to its result screen.
constexpr const char* kDrawnMatch =
    "wait-until-log Successfully loggedin into PlayFab 10\n"
    "wait-until-log State changed: LoadingScreen -> MainMenu 10\n"
    // A player without a name is asked for one on every visit of the menu.
    "wait-until-log \"Popup shown: FirstPopup\" 5\n"
    "key Escape\n"
    "wait 1.0\n"
    "tap object Canvas/Button_NewGame\n"
    "wait-until-log State changed: MainMenu -> Game 10\n"
    "wait 1.0\n"
    "send DebugDraw\n"
    "wait-until-log State changed: Game -> Result 20\n";

class AchievementsRunTest : public integration::ProgramRunTest {};

TEST_F(AchievementsRunTest, ANewPlayersFirstMatchUnlocksAchievementsShownOnTheScreen) {
    integration::ServerProcess server(dir_ / "server.db", dir_ / "server.log");
    ASSERT_FALSE(server.Url().empty());
    for (const char* lang : {"EN", "DE"}) {
        const std::string name = std::string("achievements_") + (lang[0] == 'E' ? "en" : "de");
        Write(name + ".txt",
              std::string(kDrawnMatch) +
                  "wait 1.0\n"
                  "tap object Canvas/Button_Home\n"
                  "wait-until-log State changed: Result -> MainMenu 20\n"
                  "wait-until-log \"Popup shown: FirstPopup\" 5\n"
                  "key Escape\n"
                  "wait 1.0\n"
                  "screenshot " +
                  name +
                  "_menu.png\n"
                  "tap object Canvas/TopBar/Button_Achievements\n"
                  "wait-until-log Scene loaded: Achievements 5\n"
                  "wait 1.0\n"
                  "screenshot " +
                  name +
                  ".png\n"
                  "wait-until-log AchievementService: achievements were stored. 120\n"
                  "quit\n");
        const integration::RunResult run =
            Checkers("--headless --server " + server.Url() + " --data-dir " + name + " --lang " +
                         lang + " --script " + name + ".txt",
                     name + ".out");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // Finished and drawn: both counted from the empty progress and sent to the platform
        // service, which took them.
        for (const char* achievement : {"A0", "A12"}) {
            EXPECT_EQ(Count(run.output,
                            std::string("[Achievement Service] Submitted: ") + achievement + "\n"),
                      1)
                << run.output;
            EXPECT_EQ(Count(run.output, std::string("Achievement ") + achievement + " submitted"),
                      1)
                << run.output;
        }
        EXPECT_EQ(Count(run.output, "Game service not logged in"), 0) << run.output;
        EXPECT_EQ(Count(run.output, "Failed to find"), 0) << run.output;
        EXPECT_EQ(Count(run.output, "AchievementService: achievements were stored."), 1)
            << run.output;
        EXPECT_EQ(Count(run.output, "Menu controller AchievementUI"), 1) << run.output;

        const fs::path shots = fs::path(SCREENSHOT_DIR);
        fs::create_directories(shots);
        for (const std::string png : {name + ".png", name + "_menu.png"}) {
            int width = 0, height = 0;
            EXPECT_GT(engine::test::DistinctColours(dir_ / png, width, height), 40u) << png;
            fs::copy_file(dir_ / png, shots / png, fs::copy_options::overwrite_existing);
        }
    }

    // The next start of the same player loads the stored progress: finished ones stay finished.
    Write("again.txt", std::string(kDrawnMatch) + "quit\n");
    const integration::RunResult again = Checkers(
        "--headless --server " + server.Url() + " --data-dir achievements_en --script again.txt",
        "again.out");
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(Count(again.output, "[Achievement Service] achievement already completed: A0"), 1)
        << again.output;
    EXPECT_EQ(Count(again.output, "[Achievement Service] Submitted:"), 0) << again.output;
}

}  // namespace
