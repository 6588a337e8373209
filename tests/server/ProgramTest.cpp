// The checkers-server program itself: its address line, and SIGTERM losing no answered write.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>

#include <filesystem>
#include <random>
#include <regex>

#include "TestClient.h"
#include "store/Store.h"

extern char** environ;

namespace servertest {
namespace {

using nlohmann::json;

// The pointers lead into the strings of args, so args must stay alive and unchanged until the
// spawn is done. The null at the end marks the end of the list.
std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Runs checkers-server with these arguments to its end; answers the exit code and its output.
int RunProgram(std::vector<std::string> args, std::string& output) {
    // By convention the first argument is the program itself. The list was taken by value, so the
    // caller's copy stays as it was.
    args.insert(args.begin(), CHECKERS_SERVER_BINARY);
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both output streams go into the one pipe, so a test finds a message whichever stream it was
    // written to.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = -1;
    auto argv = Argv(args);
    EXPECT_EQ(posix_spawn(&pid, CHECKERS_SERVER_BINARY, &actions, nullptr, argv.data(), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    char chunk[4096];
    ssize_t n;
    // read reports the end only when every write end is closed, which is why the parent closed its
    // own first. Reading to the end before waitpid also keeps a talkative child from blocking on a
    // full pipe.
    while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0)
        output.append(chunk, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program ended by a signal gives -1, which no exit code can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A server running on a free local port with the given database file, its standard error read
// through a pipe. The constructor waits for the address line; if none comes, Port() stays 0, so
// tests check that first and print the log. Terminate ends the server in an orderly way, and the
// destructor kills one that is still running.
class ServerProcess {
  public:
    explicit ServerProcess(const std::filesystem::path& db, std::vector<std::string> extra = {}) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Only standard error is captured here, so the address line has to be written there to be
        // found.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> args = {CHECKERS_SERVER_BINARY, "--listen", "127.0.0.1:0", "--db",
                                         db.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        auto argv = Argv(args);
        EXPECT_EQ(
            posix_spawn(&pid_, CHECKERS_SERVER_BINARY, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
        std::smatch match;
        static const std::regex address(R"(Listening on http://127\.0\.0\.1:(\d+))");
        if (WaitFor(address, match))
            port_ = static_cast<unsigned short>(std::stoi(match[1]));
    }
    ~ServerProcess() {
        // The check matters: kill with a pid of -1 would signal every process the user may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
    }

    unsigned short Port() const { return port_; }

    // Sends SIGTERM; answers the exit status.
    int Terminate() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // The process has been reaped and its number may be given to another one, so the
        // destructor must not signal it.
        pid_ = -1;
        char chunk[4096];
        ssize_t n;
        // Collects what the server wrote after the address line was found, its last messages
        // included.
        while ((n = ::read(out_, chunk, sizeof chunk)) > 0)
            log_.append(chunk, static_cast<size_t>(n));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& Log() const { return log_; }

  private:
    // The match refers to positions inside log_, so it must be read before anything more is
    // appended. That holds here, as a hit returns at once.
    bool WaitFor(const std::regex& pattern, std::smatch& match) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            // The whole log is searched again each round, because a line may arrive split over two
            // reads.
            if (std::regex_search(log_, match, pattern))
                return true;
            pollfd p{out_, POLLIN, 0};
            // Polling for 100 ms at a time lets the loop notice its 10-second deadline even when
            // the server stays silent.
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char chunk[4096];
            auto n = ::read(out_, chunk, sizeof chunk);
            // The end of the pipe means that the server is gone, so there is no point in waiting
            // out the deadline.
            if (n <= 0)
                return false;
            log_.append(chunk, static_cast<size_t>(n));
        }
        return false;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    unsigned short port_ = 0;
    std::string log_;
};

// Each of the 20 writes is answered with 200 before SIGTERM is sent. A second process on the same
// file must then show the last value, 20.
TEST(ProgramTest, SigtermStopsCleanlyAndKeepsEveryAnsweredWrite) {
    auto dir = std::filesystem::temp_directory_path() /
               ("checkers-server-program-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir);
    std::string ticket;
    json entity;
    {
        ServerProcess server(dir / "server.db");
        ASSERT_NE(server.Port(), 0) << server.Log();
        TestClient client(server.Port());
        auto login = client.Post("/Client/LoginWithAndroidDeviceID",
                                 {{"AndroidDeviceId", "device-1"}, {"CreateAccount", true}});
        ASSERT_EQ(login.status, 200u) << login.body;
        ticket = login.Json()["data"]["SessionTicket"];
        entity = login.Json()["data"]["EntityToken"]["Entity"];
        for (int i = 1; i <= 20; ++i) {
            auto set = client.Post(
                "/Object/SetObjects",
                {{"Entity", entity},
                 {"Objects",
                  {{{"ObjectName", "GeneralPlayFabStorage"}, {"DataObject", {{"WinStreak", i}}}}}}},
                ticket);
            ASSERT_EQ(set.status, 200u);
        }
        EXPECT_EQ(server.Terminate(), 0);
        EXPECT_NE(server.Log().find("[Server] Stopped"), std::string::npos) << server.Log();
        // The session ticket is a credential and must not turn up in the log.
        EXPECT_EQ(server.Log().find(ticket), std::string::npos);
    }
    ServerProcess again(dir / "server.db");
    ASSERT_NE(again.Port(), 0);
    // The ticket was issued by the first process, so this read also needs the session to have
    // survived the restart.
    auto objects =
        TestClient(again.Port()).Post("/Object/GetObjects", {{"Entity", entity}}, ticket);
    EXPECT_EQ(objects.Json()["data"]["Objects"]["GeneralPlayFabStorage"]["DataObject"]["WinStreak"],
              20);
    again.Terminate();
    std::filesystem::remove_all(dir);
}

// The random number keeps runs at the same time apart. The caller removes the folder at the end of
// its test.
std::filesystem::path FreshDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() /
               (std::string(name) + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir);
    return dir;
}

// What a test needs to act as one logged-in player: the ticket for its requests, its id and its
// entity.
struct Member {
    std::string ticket, id;
    json entity;
};

// Creates the account on the first login of a device. The returned values follow the order of the
// fields: ticket, id, entity.
Member DeviceLogin(const TestClient& client, const std::string& device) {
    auto login = client.Post("/Client/LoginWithAndroidDeviceID",
                             {{"AndroidDeviceId", device}, {"CreateAccount", true}});
    EXPECT_EQ(login.status, 200u) << login.body;
    auto data = login.Json()["data"];
    return {data["SessionTicket"], data["PlayFabId"], data["EntityToken"]["Entity"]};
}

// Answers the innermost result of the function; for the match functions used here this is true
// when the step was accepted and false when it was refused.
json Call(const TestClient& client, const Member& m, const std::string& function,
          const json& parameter) {
    auto r = client.Post("/CloudScript/ExecuteFunction",
                         {{"FunctionName", function}, {"FunctionParameter", parameter}}, m.ticket);
    return r.Json()["data"]["FunctionResult"]["result"];
}

TEST(ProgramTest, AMatchGoesOnAfterTheServerRestarts) {
    auto dir = FreshDir("checkers-server-restart-");
    // Declared outside the block, because the players, the match and the data read before the stop
    // are needed again with the second server.
    Member a, b;
    std::string match;
    json before;
    {
        ServerProcess server(dir / "server.db");
        ASSERT_NE(server.Port(), 0) << server.Log();
        TestClient client(server.Port());
        a = DeviceLogin(client, "device-a");
        b = DeviceLogin(client, "device-b");
        std::string tickets[2];
        for (auto* m : {&a, &b}) {
            auto r = client.Post("/Match/CreateMatchmakingTicket",
                                 {{"Creator", {{"Entity", m->entity}}},
                                  {"GiveUpAfterSeconds", 30},
                                  {"QueueName", "LiveQueue002"}},
                                 m->ticket);
            tickets[m == &a ? 0 : 1] = r.Json()["data"]["TicketId"];
        }
        // Both players are in the queue by now, so the ticket of b, who came second, already
        // carries the match.
        auto seen =
            client.Post("/Match/GetMatchmakingTicket",
                        {{"TicketId", tickets[1]}, {"QueueName", "LiveQueue002"}}, b.ticket);
        match = seen.Json()["data"]["MatchId"];
        ASSERT_EQ(Call(client, a, "PrepareMatchSafe", {{"MatchID", match}}), true);
        ASSERT_EQ(Call(client, b, "PrepareMatchSafe", {{"MatchID", match}}), true);
        auto data = client.Post("/Client/GetSharedGroupData", {{"SharedGroupId", match}}, a.ticket)
                        .Json()["data"]["Data"];
        // The server picks who starts. Swapping the two players makes the fixed moves below valid
        // either way.
        if (data["StartPlayer"]["Value"] != a.id)
            std::swap(a, b);  // a moves first
        ASSERT_EQ(Call(client, a, "MatchAction",
                       {{"MatchID", match}, {"Source", "3/3"}, {"Target", "4/4"}}),
                  true);
        // Read after the first move, so the comparison after the restart covers a match in
        // progress and not just a fresh one.
        before = client.Post("/Client/GetSharedGroupData", {{"SharedGroupId", match}}, b.ticket)
                     .Json()["data"]["Data"];
        EXPECT_EQ(server.Terminate(), 0);
    }
    ServerProcess again(dir / "server.db");
    ASSERT_NE(again.Port(), 0) << again.Log();
    TestClient client(again.Port());
    auto group = [&] {
        return client.Post("/Client/GetSharedGroupData", {{"SharedGroupId", match}}, b.ticket)
            .Json()["data"]["Data"];
    };
    EXPECT_EQ(group(), before);
    // The board survived: b's men face a's man on the other side's 4/4 (b's 5/5).
    EXPECT_EQ(
        Call(client, a, "MatchAction", {{"MatchID", match}, {"Source", "1/3"}, {"Target", "2/4"}}),
        false);
    // Each player counts from their own side, so a field x/y is 9-x/9-y for the other. b's 4/4 is
    // a's 5/5, diagonally next to a's man on 4/4.
    EXPECT_EQ(
        Call(client, b, "MatchAction", {{"MatchID", match}, {"Source", "3/3"}, {"Target", "4/4"}}),
        true);
    // a's man on 4/4 must now take b's man on a's 5/5: the English capture is compulsory.
    EXPECT_EQ(
        Call(client, a, "MatchAction", {{"MatchID", match}, {"Source", "1/3"}, {"Target", "2/4"}}),
        false);
    // The jump goes from 4/4 over 5/5 to 6/6. That field is b's 3/3, which b's man has just left.
    EXPECT_EQ(
        Call(client, a, "MatchAction", {{"MatchID", match}, {"Source", "4/4"}, {"Target", "6/6"}}),
        true);
    EXPECT_EQ(group()["Target"]["Value"], "6/6");
    again.Terminate();
    std::filesystem::remove_all(dir);
}

TEST(ProgramTest, AWordListFolderThatIsNotThereIsRefusedBeforeStarting) {
    auto dir = FreshDir("checkers-server-words-");
    std::string output;
    // Exit code 2 stands for refused arguments throughout these tests, as against 0 for a run that
    // did its work.
    EXPECT_EQ(RunProgram({"--listen", "127.0.0.1:0", "--db", (dir / "server.db").string(),
                          "--word-lists", (dir / "missing").string()},
                         output),
              2);
    EXPECT_NE(output.find("--word-lists names no folder"), std::string::npos) << output;
    // No database file may be left behind, which shows that the folder is checked before the store
    // is opened.
    EXPECT_FALSE(std::filesystem::exists(dir / "server.db"));
    std::filesystem::remove_all(dir);
}

TEST(ProgramTest, TheVersionsSubcommandRefusesBadInput) {
    auto dir = FreshDir("checkers-server-versions-");
    auto db = (dir / "server.db").string();
    // Each line breaks one rule: nothing given, one version missing, too few parts, a letter, an
    // empty part, too many parts, a negative number, an unknown option. The rest of each line is
    // valid, so no other rule can hide the one meant.
    const std::vector<std::vector<std::string>> bad = {
        {"versions"},
        {"versions", "--db", db, "--multiplayer", "1.2.3"},
        {"versions", "--db", db, "--multiplayer", "1.2", "--available", "1.2.3"},
        {"versions", "--db", db, "--multiplayer", "1.2.3", "--available", "1.x.3"},
        {"versions", "--db", db, "--multiplayer", "1..3", "--available", "1.2.3"},
        {"versions", "--db", db, "--multiplayer", "1.2.3.4", "--available", "1.2.3"},
        {"versions", "--db", db, "--multiplayer", "-1.2.3", "--available", "1.2.3"},
        {"versions", "--db", db, "--multiplayer", "1.2.3", "--available", "1.2.3", "--extra", "x"},
    };
    for (auto& args : bad) {
        // RunProgram appends to output, so every run needs an empty string or it would find the
        // message of the run before.
        std::string output;
        EXPECT_EQ(RunProgram(args, output), 2) << args.size();
        EXPECT_NE(output.find("checkers-server"), std::string::npos) << output;
    }
    std::string output;
    // No server has used this file yet, so the subcommand has to work on a database that does not
    // exist beforehand. It also shows that a part may have two digits.
    EXPECT_EQ(
        RunProgram({"versions", "--db", db, "--multiplayer", "1.4.2", "--available", "1.10.0"},
                   output),
        0)
        << output;
    std::filesystem::remove_all(dir);
}

TEST(ProgramTest, TheAnalyticsSummaryCountsADaysEventsByNameAndRefusesBadInput) {
    auto dir = FreshDir("checkers-server-analytics-");
    auto db = (dir / "server.db").string();
    {
        // The block closes the store before the program opens the same file, so the batch is
        // complete on disk and nothing else holds the file.
        auto store = server::store::OpenSqliteStore(db, 1);
        server::store::AnalyticsBatch batch{"P1", "batch-0001", "2026-01-31", {}};
        // One name comes twice, so the summary has to add up equal names: 2 and 1, with a total of
        // 3.
        for (const char* name :
             {"game_win_1_Quickmatch_en", "profile_friend_added_", "game_win_1_Quickmatch_en"})
            batch.events.push_back({name, 1, "{}"});
        ASSERT_EQ(store->AddAnalytics(batch, 100), server::store::AnalyticsResult::Stored);
    }
    std::string output;
    EXPECT_EQ(RunProgram({"analytics", "--db", db, "--day", "2026-01-31"}, output), 0) << output;
    // The whole text is compared, so the heading, the order of the lines and the total are all
    // fixed by this test.
    EXPECT_EQ(output,
              "analytics of 2026-01-31 (UTC)\ngame_win_1_Quickmatch_en 2\n"
              "profile_friend_added_ 1\ntotal 3\n");
    // The fourth case starts with a valid date and goes on with SQL, so the day must be checked to
    // its end and not just at its beginning. The last one gives an unknown option in place of
    // --day.
    const std::vector<std::vector<std::string>> bad = {
        {"analytics"},
        {"analytics", "--day", "2026-01-31"},
        {"analytics", "--db", db, "--day", "31.01.2026"},
        {"analytics", "--db", db, "--day", "2026-01-31'; DROP TABLE x; --"},
        {"analytics", "--db", db, "--since", "2026-01-31"},
    };
    for (auto& args : bad) {
        output.clear();
        EXPECT_EQ(RunProgram(args, output), 2) << args.back();
        EXPECT_NE(output.find("checkers-server: "), std::string::npos) << output;
    }
    std::filesystem::remove_all(dir);
}

// The test identity provider lets anyone in: a deployment's configuration cannot switch it on.
TEST(ProgramTest, TheDevelopmentIdentityProviderIsForTheCommandLineOnly) {
    auto dir = FreshDir("checkers-server-devidp-");
    // The temporary stream is destroyed at the end of this statement, which writes and closes the
    // file before the program reads it.
    std::ofstream(dir / "server.conf") << "listen = 127.0.0.1:0\ndev-identity-provider = 1\n";
    std::string output;
    EXPECT_EQ(RunProgram({"--config", (dir / "server.conf").string(), "--db",
                          (dir / "server.db").string()},
                         output),
              2);
    EXPECT_NE(output.find("dev-identity-provider is for the command line only"), std::string::npos)
        << output;
    // The missing key file shows that the option was refused before the provider set anything up.
    EXPECT_FALSE(std::filesystem::exists(dir / "dev-idp-key.pem"));
    std::filesystem::remove_all(dir);
}

TEST(ProgramTest, ARunningServerPassesTheOperatorsVersionChangeToItsStreams) {
    auto dir = FreshDir("checkers-server-versions-");
    auto db = (dir / "server.db").string();
    ServerProcess server(db);
    ASSERT_NE(server.Port(), 0) << server.Log();
    // Log() holds only what was read up to the address line, so this message must come no later
    // than that.
    EXPECT_NE(server.Log().find("meta/versions"), std::string::npos) << server.Log();
    TestClient client(server.Port());
    auto player = DeviceLogin(client, "device-a");
    // Nobody has set versions in this new database, so both start as the server's own version.
    const json own = {{"available", CHECKERS_VERSION}, {"multiplayer", CHECKERS_VERSION}};
    EventStream stream(server.Port(), "/db/meta/versions.json", player.ticket);
    // The first event carries the present value, and taking it here leaves the stream waiting for
    // the change.
    EXPECT_EQ(stream.Next()["data"], own);
    // Players read it but never write it.
    auto write = client.Send("PUT", "/db/meta/versions/multiplayer.json", R"("0.0.1")",
                             {{"X-Authorization", player.ticket}});
    EXPECT_EQ(write.status, 403u);

    std::string output;
    // A separate process writes the versions into the same database file, so the running server
    // has to notice the change by itself.
    ASSERT_EQ(RunProgram({"versions", "--db", db, "--multiplayer", "2.0.0", "--available", "2.1.0"},
                         output),
              0)
        << output;
    auto start = std::chrono::steady_clock::now();
    // The wait is longer than the 3 seconds allowed below, so a change that comes slightly late
    // still arrives and fails on its time.
    auto changed = stream.Next(std::chrono::milliseconds(4000))["data"];
    // Both values must arrive in one event; a client never sees the new multiplayer version beside
    // the old available one.
    EXPECT_EQ(changed, (json{{"available", "2.1.0"}, {"multiplayer", "2.0.0"}}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    server.Terminate();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace servertest
