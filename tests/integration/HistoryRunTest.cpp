// Match history and profiles as players have them: checkers-server on a loopback port, two
// headless games that play an online match against each other, then each opens its own
// profile, its match history and the opponent's profile from the history's row.
#include <regex>

#include "KeepScreenshot.h"
#include "ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using integration::Count;
using integration::Process;

class HistoryRunTest : public integration::ProgramRunTest {
  protected:
    std::unique_ptr<Process> Game(const std::string& name, std::vector<std::string> args) {
        return std::make_unique<Process>(CHECKERS_BINARY, std::move(args), dir_ / (name + ".log"));
    }
    // Opens the own profile, the history and the last opponent's profile, with a picture of
    // each.
    std::unique_ptr<Process> Browse(const std::string& name, const std::string& url,
                                    const std::string& lang) {
        const std::string shot = "screenshot " + (dir_ / name).string();
        const fs::path script =
            Write(name + "_browse.txt",
                  "wait-until-log \"State changed: LoadingScreen -> MainMenu\" 10\n"
                  // A player without a name is asked for one on the menu.
                  "wait-until-log \"Popup shown: FirstPopup\" 5\n"
                  "key Escape\n"
                  "wait 0.6\n"
                  "tap object Canvas/TopBar/Button_Profile\n"
                  "wait-until-log \"Scene loaded: PlayerProfile\" 5\n"
                  "wait 1.5\n" +
                      shot + "_profile.png\n" +
                      "tap object Canvas/Button_History\n"
                      "wait-until-log \"Scene loaded: MatchHistory\" 5\n"
                      "wait 1.5\n" +
                      shot + "_history.png\n" +
                      "tap object Canvas/Container/Row0/Button_Profile\n"
                      "wait-until-log \"Scene loaded: PlayerProfile\" 5\n"
                      "wait 1.5\n" +
                      shot + "_opponent.png\n" + "quit\n");
        return Game(name + "_browse",
                    {"--headless", "--server", url, "--data-dir", (dir_ / name).string(), "--lang",
                     lang, "--script", script.string()});
    }
    void Keep(const std::string& png) { integration::KeepScreenshot(dir_, png); }
};

TEST_F(HistoryRunTest, BothPlayersFindTheirMatchInTheHistoryAndOpenEachOthersProfile) {
    integration::ServerProcess server(dir_ / "server.db", dir_ / "server.log");
    ASSERT_FALSE(server.Url().empty());
    std::vector<std::unique_ptr<Process>> games;
    for (const char* name : {"history_en", "history_de"}) {
        std::vector<std::string> args = integration::OnlineMatchArgs(server.Url(), dir_ / name);
        args.insert(args.end(), {"--time-scale", "10"});
        games.push_back(Game(name, args));
    }
    for (auto& game : games) {
        ASSERT_EQ(game->Wait(std::chrono::seconds(40)), 0) << game->Log();
        EXPECT_EQ(Count(game->Log(), "Match submitted: "), 1) << game->Log();
    }
    auto en = Browse("history_en", server.Url(), "EN");
    auto de = Browse("history_de", server.Url(), "DE");
    for (Process* game : {en.get(), de.get()}) {
        ASSERT_EQ(game->Wait(std::chrono::seconds(15)), 0) << game->Log();
        const std::string log = game->Log();
        EXPECT_EQ(Count(log, "Match History loaded: 1"), 1) << log;
        EXPECT_EQ(Count(log, "Scene loaded: PlayerProfile"), 2) << log;
        EXPECT_EQ(Count(log, "Entry without script"), 0) << log;
        EXPECT_EQ(Count(log, "Permission denied"), 0) << log;
    }
    for (const char* name : {"history_en", "history_de"})
        for (const char* screen : {"_profile.png", "_history.png", "_opponent.png"})
            Keep(std::string(name) + screen);
}

}  // namespace
