// Scores and the leaderboard as players have them: checkers-server on a loopback port, two
// headless games that play a scored online match against each other, then the leaderboard.
#include <regex>

#include "KeepScreenshot.h"
#include "ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using integration::Count;
using integration::Process;

std::string Outcome(const std::string& log) {
    static const std::regex line(R"(match 1 rules=\w+ mode=online opponent=\S+ outcome=(\w+))");
    std::smatch m;
    return std::regex_search(log, m, line) ? m[1].str() : "";
}

class ProgressionRunTest : public integration::ProgramRunTest {
  protected:
    std::string StartServer() {
        server_ =
            std::make_unique<Process>(CHECKERS_SERVER_BINARY,
                                      std::vector<std::string>{"--listen", "127.0.0.1:0", "--db",
                                                               (dir_ / "server.db").string()},
                                      dir_ / "server.log");
        return server_->WaitForLog(std::regex(R"(Listening on (http://127\.0\.0\.1:\d+))"));
    }
    // A game that plays one online match and takes a picture of its result screen.
    std::unique_ptr<Process> Play(const std::string& name, const std::string& url,
                                  const std::string& lang) {
        // The name prompt of a new player is closed first, so the pictures show the screens.
        const fs::path script = Write(name + ".txt",
                                      "wait-until-log \"Popup shown: FirstPopup\" 20\n"
                                      "key Escape\n"
                                      "wait-until-log \"State changed: Game -> Result\" 600\n"
                                      "wait 0.9\n"
                                      "screenshot " +
                                          (dir_ / (name + "_result.png")).string() + "\n");
        std::vector<std::string> args = integration::OnlineMatchArgs(url, dir_ / name);
        args.insert(args.end(),
                    {"--time-scale", "10", "--lang", lang, "--script", script.string()});
        return std::make_unique<Process>(CHECKERS_BINARY, args, dir_ / (name + ".log"));
    }
    void Keep(const std::string& png) { integration::KeepScreenshot(dir_, png); }

    std::unique_ptr<Process> server_;
};

TEST_F(ProgressionRunTest, AScoredMatchMovesTheScoresAndTheLeaderboardListsThem) {
    const std::string url = StartServer();
    ASSERT_FALSE(url.empty());
    auto a = Play("progress_en", url, "EN");
    auto b = Play("progress_de", url, "DE");
    ASSERT_EQ(a->Wait(std::chrono::seconds(50)), 0) << a->Log();
    ASSERT_EQ(b->Wait(std::chrono::seconds(50)), 0) << b->Log();
    // A win adds 2, a draw 1 to each, a defeat nothing; the server refuses nothing it recorded.
    for (Process* game : {a.get(), b.get()}) {
        const std::string log = game->Log();
        const std::string outcome = Outcome(log);
        ASSERT_FALSE(outcome.empty()) << log;
        // The result screen's new scores reach the achievements once, whatever the outcome.
        EXPECT_EQ(Count(log, "[Achievement Service] Trying to submit: A2\n"), 1) << log;
        if (outcome == "loss") {
            EXPECT_EQ(Count(log, "Send new score"), 0) << log;
            continue;
        }
        EXPECT_EQ(Count(log, outcome == "win" ? "Send new score 2 to leaderboard"
                                              : "Send new score 1 to leaderboard"),
                  1)
            << log;
        EXPECT_EQ(Count(log, "Score submitting done"), 1) << log;
        EXPECT_EQ(Count(log, "WARN Uncompleted task end(score submit)"), 0) << log;
    }
    Keep("progress_en_result.png");
    Keep("progress_de_result.png");

    // Each player opens the leaderboard: the scored players are listed with their ranks.
    for (const char* lang : {"EN", "DE"}) {
        const std::string name = std::string("progress_") + (lang[0] == 'E' ? "en" : "de");
        Write(name + "_board.txt",
              "wait-until-log \"State changed: LoadingScreen -> MainMenu\" 10\n"
              "wait-until-log \"Popup shown: FirstPopup\" 10\n"
              "key Escape\n"
              "wait 0.6\n"
              "tap object Canvas/BottomBar/Button_Leaderboard\n"
              "wait-until-log \"Update leaderbaord with limit\" 10\n"
              "wait 1\n"
              "screenshot " +
                  name +
                  "_leaderboard.png\n"
                  "quit\n");
        const integration::RunResult run =
            Checkers("--headless --server " + url + " --data-dir " + name + " --lang " + lang +
                         " --script " + name + "_board.txt",
                     name + "_board.out");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(Count(run.output, "LeaderboardUpdate failed"), 0) << run.output;
        Keep(name + "_leaderboard.png");
    }
}

// The operator starts a new season while a player looks at the leaderboard: the player's game
// hears of it through its change stream and reads the table again.
TEST_F(ProgressionRunTest, ASeasonStartedByTheOperatorReachesARunningGame) {
    const std::string url = StartServer();
    ASSERT_FALSE(url.empty());
    const fs::path script = Write("season.txt",
                                  "wait-until-log \"State changed: LoadingScreen -> MainMenu\" 10\n"
                                  "wait 0.6\n"
                                  "tap object Canvas/BottomBar/Button_Leaderboard\n"
                                  "wait-until-log \"[SeasonClock] New season\" 100000\n"
                                  "wait 1\n"
                                  "quit\n");
    Process game(CHECKERS_BINARY,
                 {"--headless", "--server", url, "--data-dir", (dir_ / "season").string(),
                  "--script", script.string()},
                 dir_ / "season.log");
    ASSERT_FALSE(game.WaitForLog(std::regex(R"((Update leaderbaord with limit))")).empty())
        << game.Log();
    Process season(CHECKERS_SERVER_BINARY, {"season", "--db", (dir_ / "server.db").string()},
                   dir_ / "season-cmd.log");
    EXPECT_EQ(season.Wait(std::chrono::seconds(20)), 0) << season.Log();
    ASSERT_EQ(game.Wait(std::chrono::seconds(40)), 0) << game.Log();
    const std::string log = game.Log();
    const std::size_t news = log.find("[SeasonClock] New season");
    ASSERT_NE(news, std::string::npos) << log;
    // The table of the new season is read: the bucket lists and the own record again.
    EXPECT_NE(log.find("Request own score data", news), std::string::npos) << log;
}

}  // namespace
