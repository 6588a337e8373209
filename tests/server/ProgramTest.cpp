// The checkers-server program itself: its address line, and SIGTERM losing no answered write.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <regex>

#include "TestClient.h"

extern char** environ;

namespace servertest {
namespace {

using nlohmann::json;

class ServerProcess {
  public:
    explicit ServerProcess(const std::filesystem::path& db) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::string dbArg = db.string();
        const char* argv[] = {CHECKERS_SERVER_BINARY, "--listen", "127.0.0.1:0", "--db",
                              dbArg.c_str(),          nullptr};
        EXPECT_EQ(posix_spawn(&pid_, CHECKERS_SERVER_BINARY, &actions, nullptr,
                              const_cast<char**>(argv), environ),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
        std::smatch match;
        static const std::regex address(R"(Listening on http://127\.0\.0\.1:(\d+))");
        if (WaitFor(address, match))
            port_ = static_cast<unsigned short>(std::stoi(match[1]));
    }
    ~ServerProcess() {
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
        pid_ = -1;
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(out_, chunk, sizeof chunk)) > 0)
            log_.append(chunk, static_cast<size_t>(n));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& Log() const { return log_; }

  private:
    bool WaitFor(const std::regex& pattern, std::smatch& match) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            if (std::regex_search(log_, match, pattern))
                return true;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char chunk[4096];
            auto n = ::read(out_, chunk, sizeof chunk);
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
        EXPECT_EQ(server.Log().find(ticket), std::string::npos);
    }
    ServerProcess again(dir / "server.db");
    ASSERT_NE(again.Port(), 0);
    auto objects =
        TestClient(again.Port()).Post("/Object/GetObjects", {{"Entity", entity}}, ticket);
    EXPECT_EQ(objects.Json()["data"]["Objects"]["GeneralPlayFabStorage"]["DataObject"]["WinStreak"],
              20);
    again.Terminate();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace servertest
