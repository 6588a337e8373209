// The game with its backend: the embedded server by default, checkers-server run alone, and no
// server at all.
#include <future>
#include <regex>

#include "ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using integration::RunResult;

class BackendRunTest : public integration::ProgramRunTest {};

// Start-up with the device login, up to the main menu.
constexpr const char* kLoginScript =
    "wait-until-log LOADING 5\n"
    "wait-until-log Successfully loggedin into PlayFab 10\n"
    "wait-until-log State changed: LoadingScreen -> MainMenu 10\n"
    "quit\n";

// The lines must all be there, in this order.
void ExpectInOrder(const std::string& output, std::initializer_list<std::string> lines) {
    std::size_t at = 0;
    for (const std::string& line : lines) {
        at = output.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing in order: " << line << "\n" << output;
        ++at;
    }
}

// The account the run logged into; empty when none.
std::string PlayFabId(const std::string& output) {
    static const std::regex id(R"(PlayFabID: (\S+))");
    std::smatch match;
    return std::regex_search(output, match, id) ? match[1].str() : "";
}

TEST_F(BackendRunTest, EmbeddedServerLogsInWithTheDeviceAndKeepsTheAccountAcrossRuns) {
    Write("login.txt", kLoginScript);
    RunResult first = Checkers("--headless --data-dir data --script login.txt");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    ExpectInOrder(first.output,
                  {"Embedded server listening on http://127.0.0.1:", "Start Ping-Test", "LOADING",
                   "Start Login request", "Successfully loggedin into PlayFab",
                   "PlayFabID: ", "State changed: LoadingScreen -> MainMenu", "[Server] Stopped",
                   "checkers stopped (exit code 0)"});
    EXPECT_EQ(first.output.find("SKIPPING"), std::string::npos);
    EXPECT_EQ(first.output.find("ERROR"), std::string::npos) << first.output;
    EXPECT_TRUE(fs::exists(dir_ / "data/server.db"));

    RunResult second = Checkers("--headless --data-dir data --script login.txt");
    ASSERT_EQ(second.exitCode, 0) << second.output;
    ASSERT_FALSE(PlayFabId(first.output).empty());
    EXPECT_EQ(PlayFabId(second.output), PlayFabId(first.output));
}

TEST_F(BackendRunTest, ASecondGameJoinsTheEmbeddedServerOfARunningOne) {
    Write("host.txt",
          "wait-until-log State changed: LoadingScreen -> MainMenu 10\n"
          "# Stays in the menu until the test stops it.\n"
          "wait 1000000\n");
    Write("login.txt", kLoginScript);
    integration::Process host(CHECKERS_BINARY,
                              {"--headless", "--data-dir", (dir_ / "host").string(), "--script",
                               (dir_ / "host.txt").string()},
                              dir_ / "host.log");
    const std::string url =
        host.WaitForLog(std::regex(R"(Embedded server listening on (http://127\.0\.0\.1:\d+))"));
    ASSERT_FALSE(url.empty()) << host.Log();
    ASSERT_FALSE(host.WaitForLog(std::regex("(State changed: LoadingScreen -> MainMenu)")).empty())
        << host.Log();

    RunResult guest = Checkers("--headless --data-dir guest --script login.txt --server " + url);
    ASSERT_EQ(guest.exitCode, 0) << guest.output;
    EXPECT_FALSE(PlayFabId(guest.output).empty()) << guest.output;
    EXPECT_NE(PlayFabId(guest.output), PlayFabId(host.Log()));

    // SIGTERM ends the game as quitting does: the server stops with it.
    EXPECT_EQ(host.Stop(), 0);
    ExpectInOrder(host.Log(), {"PlayFabID: ", "created for a device", "[Server] Stopped",
                               "checkers stopped (exit code 0)"});
}

TEST_F(BackendRunTest, GamesJoinAServerRunAlone) {
    Write("login.txt", kLoginScript);
    integration::ServerProcess server(dir_ / "server.db", dir_ / "server.log");
    ASSERT_FALSE(server.Url().empty()) << server.Log();
    const std::string join = " --script login.txt --server " + server.Url();

    RunResult alone = Checkers("--headless --data-dir one" + join);
    ASSERT_EQ(alone.exitCode, 0) << alone.output;
    EXPECT_EQ(alone.output.find("Embedded server"), std::string::npos) << alone.output;
    ExpectInOrder(alone.output, {"Backend server " + server.Url(), "LOADING",
                                 "PlayFabID: ", "State changed: LoadingScreen -> MainMenu"});

    // Two games at once, each with its own device: two accounts; the first keeps its own.
    auto again = std::async(std::launch::async,
                            [&] { return Checkers("--headless --data-dir one" + join, "a.txt"); });
    RunResult other = Checkers("--headless --data-dir two" + join, "b.txt");
    RunResult first = again.get();
    ASSERT_EQ(first.exitCode, 0) << first.output;
    ASSERT_EQ(other.exitCode, 0) << other.output;
    EXPECT_EQ(PlayFabId(first.output), PlayFabId(alone.output));
    EXPECT_FALSE(PlayFabId(other.output).empty()) << other.output;
    EXPECT_NE(PlayFabId(other.output), PlayFabId(alone.output));

    EXPECT_EQ(server.Stop(), 0);
    const std::string log = server.Log();
    std::size_t created = 0;
    for (auto at = log.find("created for a device"); at != std::string::npos;
         at = log.find("created for a device", at + 1))
        ++created;
    EXPECT_EQ(created, 2u) << log;
}

// Without a backend the game goes to the main menu offline; nothing is fatal.
TEST_F(BackendRunTest, WithoutAServerTheGameRunsOffline) {
    Write("offline.txt",
          "wait-until-log SKIPPING 5\n"
          "wait-until-log State changed: LoadingScreen -> MainMenu 10\n"
          "quit\n");
    // A folder where the database file should be: the embedded server cannot open it.
    fs::create_directories(dir_ / "blocked/server.db");
    struct Case {
        std::string args, line;
    } cases[] = {
        {"--data-dir blocked", "Embedded server could not start: "},
        // Port 1 on loopback: nothing listens there. The trailing slash is dropped.
        {"--data-dir remote --server http://127.0.0.1:1/", "Backend server http://127.0.0.1:1\n"},
    };
    for (const Case& c : cases) {
        RunResult r = Checkers("--headless --script offline.txt " + c.args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        ExpectInOrder(r.output, {c.line, "Ping Result: ", "SKIPPING",
                                 "State changed: LoadingScreen -> MainMenu"});
        EXPECT_EQ(r.output.find("Start Login request"), std::string::npos) << r.output;
    }
}

}  // namespace
