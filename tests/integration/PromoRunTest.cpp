// The recommended games and the rating prompt as players have them: checkers-server serving the
// game's assets on a loopback port and two headless games, in English and German, that download
// the panel's files from it, show them, and later rate the game.
#include <nlohmann/json.hpp>

#include "KeepScreenshot.h"
#include "ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using integration::Count;
using integration::Process;

// Start of the script in each run, the second ones included. It ends in a newline, so further
// steps can be appended directly.
constexpr const char* kCloseNamePrompt =
    "wait-until-log \"Popup shown: FirstPopup\" 10\nkey Escape\nwait 2\n"
    "tap object Canvas/RecGames/Button_Open\nwait 0.5\n";

class PromoRunTest : public integration::ProgramRunTest {
  protected:
    // The ServerProcess constructor waits up to 30 s for the logged address, so an empty Url()
    // means the server did not come up; the fatal assertion then keeps the test body from running.
    void SetUp() override {
        server_ = std::make_unique<integration::ServerProcess>(
            dir_ / "server.db", dir_ / "server.log",
            std::vector<std::string>{"--assets", CHECKERS_ASSETS_DIR});
        ASSERT_FALSE(server_->Url().empty());
    }

    // `script` must end in a newline, because "quit" is appended as its own step. Script, data
    // folder and log are named by `lang`: the two languages can run side by side, while a second
    // run in one language keeps the first run's data but starts its log afresh.
    std::unique_ptr<Process> Game(const std::string& lang, const std::string& script) {
        const fs::path file = Write("promo-" + lang + ".txt", script + "quit\n");
        return std::make_unique<Process>(
            CHECKERS_BINARY,
            std::vector<std::string>{"--headless", "--server", server_->Url(), "--lang", lang,
                                     "--data-dir", (dir_ / lang).string(), "--script",
                                     file.string()},
            dir_ / (lang + ".log"));
    }

    // Two runs were made, with enough play: the next one offers the stars.
    void MakeRatingDue(const std::string& lang) {
        // Call it only after the game has ended and left its preferences: a missing file reads as
        // empty text, on which parse throws. The other stored values are kept.
        const fs::path file = dir_ / lang / "preferences.json";
        auto prefs = nlohmann::json::parse(integration::ReadFile(file));
        prefs["values"]["RecGamesLaunchNr"] = {{"t", "int"}, {"v", 2}};
        prefs["values"]["RecGamesPlaytime"] = {{"t", "int"}, {"v", 600}};
        std::ofstream(file) << prefs.dump();
    }

    // Destroyed before the base class removes dir_, so the server has stopped by the time its
    // database folder goes.
    std::unique_ptr<integration::ServerProcess> server_;
};

TEST_F(PromoRunTest, TwoGamesDownloadTheServersPanelThenRateTheGame) {
    // The full path is needed because Process, unlike Checkers(), does not change into dir_. With
    // "panel_EN.png" appended the picture becomes promo_panel_EN.png.
    const std::string shot = "screenshot " + dir_.string() + "/promo_";
    auto en = Game("EN", kCloseNamePrompt + shot + "panel_EN.png\n");
    auto de = Game("DE", kCloseNamePrompt + shot + "panel_DE.png\n");
    ASSERT_EQ(en->Wait(std::chrono::seconds(40)), 0) << en->Log();
    ASSERT_EQ(de->Wait(std::chrono::seconds(40)), 0) << de->Log();
    for (const auto* game : {en.get(), de.get()}) {
        EXPECT_EQ(Count(game->Log(), "Rec Games assets should be updated to: 1 version"), 1);
        EXPECT_EQ(Count(game->Log(),
                        "RecGames:OnLoaded: withVersionType: REMOTE_REC_GAMES "
                        "withVersion: 1"),
                  1);
    }
    EXPECT_TRUE(fs::is_regular_file(dir_ / "DE" / "RecGames" / "Assets" / "rec_sudoku_normal.png"));
    integration::KeepScreenshot(dir_, "promo_panel_EN.png");
    integration::KeepScreenshot(dir_, "promo_panel_DE.png");

    // A high rating leads to the store page, a low one to the feedback question.
    MakeRatingDue("EN");
    MakeRatingDue("DE");
    const std::string rate = "tap object Canvas/RecGames/Overlay/Rating/Star";
    const std::string accept =
        "tap object Canvas/RecGames/Overlay/Rating/Button_Accept\n"
        "wait-until-log \"OnRateAcceptClick called\" 5\nwait 0.3\n";
    // The first game was already waited for, so replacing its Process stops nothing. `rate` + "5"
    // taps the object Star5.
    en = Game("EN", kCloseNamePrompt + shot + "rating_EN.png\n" + rate + "5\n" + accept + shot +
                        "rated_EN.png\ntap object Canvas/RecGames/Overlay/Question/Button_Yes\n"
                        "wait-until-log \"Opened link: \" 5\n");
    // Here the picture is taken after the tap, so it shows the two stars chosen.
    de = Game("DE", kCloseNamePrompt + rate + "2\nwait 0.3\n" + shot + "rating_DE.png\n" + accept +
                        shot + "rated_DE.png\n");
    ASSERT_EQ(en->Wait(std::chrono::seconds(40)), 0) << en->Log();
    ASSERT_EQ(de->Wait(std::chrono::seconds(40)), 0) << de->Log();
    // Version 1 is still in the data folder from the first run, and the log holds this run alone.
    EXPECT_EQ(Count(en->Log(), "1 version is the latest, not needed update"), 1);
    EXPECT_EQ(Count(en->Log(), "Opened link: https://flathub.org/apps/org.example.Checkers"), 1);
    EXPECT_EQ(Count(de->Log(), "Opened link: "), 0) << "a low rating opens no store page";
    for (const char* png :
         {"promo_rating_EN.png", "promo_rated_EN.png", "promo_rating_DE.png", "promo_rated_DE.png"})
        integration::KeepScreenshot(dir_, png);
    // Read only now that Wait has seen the game end.
    const auto prefs =
        nlohmann::json::parse(integration::ReadFile(dir_ / "DE" / "preferences.json"));
    EXPECT_EQ(prefs["values"]["RecGamesIgnoredRates"]["v"], 4) << "rated: the 3 passes allowed + 1";
    EXPECT_EQ(prefs["values"]["RecGamesLastStars"]["v"], 2);
}

}  // namespace
