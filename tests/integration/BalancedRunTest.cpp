// The backend at scale as players meet it: a throw-away PostgreSQL, two checkers-server
// instances on it and HAProxy in front, dealing the calls round robin. Two headless games play
// an online match to its end through the balancer, each call landing on either instance.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "PgCluster.h"
#include "ProgramRun.h"
#include "TestClient.h"

namespace {

namespace fs = std::filesystem;
using integration::Count;
using integration::Process;
using integration::ServerProcess;

// A loopback port free a moment ago, for HAProxy, which cannot pick one itself.
unsigned short FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// One command to HAProxy's admin socket; its answer (empty when it does not answer).
std::string AskHaproxy(const fs::path& socketPath, const std::string& command) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", socketPath.c_str());
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::write(fd, command.data(), command.size()) == static_cast<ssize_t>(command.size())) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof(buffer))) > 0;)
            answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return answer;
}

std::string PortOf(const std::string& url) {
    return url.substr(url.rfind(':') + 1);
}

class BalancedRunTest : public integration::ProgramRunTest {
  protected:
    // An instance on the shared database; every instance hashes device ids with one key.
    std::unique_ptr<ServerProcess> StartInstance(const std::string& db, int n) {
        const std::string name = "instance" + std::to_string(n);
        return std::make_unique<ServerProcess>(
            db, dir_ / (name + ".log"),
            std::vector<std::string>{"--data-dir", (dir_ / name).string(), "--device-key",
                                     std::string(64, 'a'), "--threads", "2"});
    }

    // HAProxy with the repository's configuration, logging each call with the instance that
    // served it; its address.
    std::string StartBalancer(const std::vector<std::string>& instances) {
        std::ifstream in(CHECKERS_HAPROXY_CONFIG);
        std::string config((std::istreambuf_iterator<char>(in)), {});
        const std::string global = "\nglobal\n    log stdout format raw local0\n    stats socket " +
                                   (dir_ / "haproxy.sock").string() + "\n";
        config = std::regex_replace(config, std::regex("\nglobal\n"), global);
        config = std::regex_replace(config, std::regex("\ndefaults\n"),
                                    "\ndefaults\n    log global\n    option httplog\n");
        for (std::size_t i = 0; i < instances.size(); ++i)
            config += "    server instance" + std::to_string(i + 1) +
                      " 127.0.0.1:" + PortOf(instances[i]) + "\n";
        std::ofstream(dir_ / "haproxy.cfg") << config;
        const std::string listen = "127.0.0.1:" + std::to_string(FreePort());
        ::setenv("CHECKERS_LISTEN", listen.c_str(), 1);
        balancer_ = std::make_unique<Process>(
            CHECKERS_HAPROXY,
            std::vector<std::string>{"-f", (dir_ / "haproxy.cfg").string(), "-db"},
            dir_ / "haproxy.log");
        // Ready once its own first health checks found every instance (and so the backend) up.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            const auto stat = AskHaproxy(dir_ / "haproxy.sock", "show stat\n");
            if (Count(stat, ",UP,") == static_cast<int>(instances.size()) + 1 &&
                Count(stat, "L7OK") == static_cast<int>(instances.size()))
                return "http://" + listen;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "";
    }

    std::unique_ptr<Process> StartClient(const std::string& name, const std::string& url) {
        auto args = integration::OnlineMatchArgs(url, dir_ / name);
        args.insert(args.end(), {"--time-scale", "10"});
        return std::make_unique<Process>(CHECKERS_BINARY, args, dir_ / (name + ".log"));
    }

    std::unique_ptr<Process> balancer_;
};

TEST_F(BalancedRunTest, TwoGamesPlayAMatchThroughTheBalancerOnTwoInstances) {
    ASSERT_TRUE(fs::exists(CHECKERS_HAPROXY))
        << "HAProxy is not installed; scripts/install-deps.sh installs it";
    std::string db;
    try {
        db = servertest::PgCluster::Instance().NewDatabase();
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    auto first = StartInstance(db, 1);
    auto second = StartInstance(db, 2);
    ASSERT_FALSE(first->Url().empty()) << first->Log();
    ASSERT_FALSE(second->Url().empty()) << second->Log();
    const std::string url = StartBalancer({first->Url(), second->Url()});
    ASSERT_FALSE(url.empty()) << balancer_->Log();

    std::this_thread::sleep_for(std::chrono::seconds(1));
    auto a = StartClient("a", url);
    auto b = StartClient("b", url);
    ASSERT_EQ(a->Wait(std::chrono::seconds(50)), 0) << a->Log();
    ASSERT_EQ(b->Wait(std::chrono::seconds(50)), 0) << b->Log();
    static const std::regex line(
        R"(match 1 rules=\w+ mode=online opponent=(\S+) outcome=(win|loss|draw) turns=(\d+))");
    std::smatch ma, mb;
    const std::string logA = a->Log(), logB = b->Log();
    ASSERT_TRUE(std::regex_search(logA, ma, line)) << logA;
    ASSERT_TRUE(std::regex_search(logB, mb, line)) << logB;
    EXPECT_NE(ma[1], "bot");
    EXPECT_NE(mb[1], "bot");
    EXPECT_EQ(ma[3], mb[3]);  // the same number of turns on both boards
    EXPECT_GT(std::stoi(ma[3]), 15);
    const bool drawn = ma[2] == "draw" || mb[2] == "draw";
    EXPECT_TRUE(drawn ? ma[2] == mb[2] : ma[2] != mb[2]) << ma[2] << " / " << mb[2];
    for (const std::string* log : {&logA, &logB}) {
        EXPECT_EQ(Count(*log, "Failed to do action"), 0);
        EXPECT_EQ(Count(*log, "Action submitted: False"), 0);
    }
    // Both instances served the match's calls.
    const std::string calls = balancer_->Log();
    EXPECT_GT(Count(calls, "instances/instance1 "), 20) << calls;
    EXPECT_GT(Count(calls, "instances/instance2 "), 20) << calls;
}

}  // namespace
