/*
 * Drives Net through real sockets and a temporary data directory, covering two jobs: pinging a
 * health address to decide whether the backend is reachable, and downloading files under the data
 * directory. Results travel from HttpClient through the dispatcher, so the fixture's helpers pump
 * it until a ping is done or a download callback has run. The name and folder rules are also
 * checked directly on static functions, without a server.
 */
#include "engine/net/Net.h"

#include <gtest/gtest.h>

#include "LoopbackServer.h"
#include "PumpUntil.h"
#include "engine/AtomicFile.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;
using testing::PumpUntil;

class NetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep parallel runs apart. The directory is removed and not
        // created again here, so a download has to work without finding its folder in place.
        dir_ = std::filesystem::temp_directory_path() /
               ("net-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        net_.SetDataDirectory(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::shared_ptr<const Ping> PingAndWait() {
        auto ping = net_.StartPing();
        EXPECT_TRUE(PumpUntil(dispatcher_, [&] { return ping->IsDone(); }));
        return ping;
    }
    DownloadResult DownloadAndWait(const std::string& url, const std::filesystem::path& folder,
                                   std::string_view name) {
        std::optional<DownloadResult> result;
        net_.Download(url, folder, name, [&](DownloadResult r) { result = std::move(r); });
        EXPECT_TRUE(PumpUntil(dispatcher_, [&] { return result.has_value(); }));
        // Falls back to a default result if no callback came; the expectation above has then
        // already failed.
        return result.value_or(DownloadResult{});
    }

    std::filesystem::path dir_;
    Dispatcher dispatcher_;
    // Order matters: client_ is built on dispatcher_ and net_ on client_, and destruction runs the
    // other way round.
    HttpClient client_{dispatcher_};
    Net net_{client_};
};

TEST_F(NetTest, WithoutAnAddressThePingIsDoneAndUnreachable) {
    auto ping = net_.StartPing();
    EXPECT_TRUE(ping->IsDone());
    EXPECT_EQ(ping->Time(), -1);
    EXPECT_FALSE(net_.Reachable());
}

TEST_F(NetTest, HealthAnswerDecidesReachability) {
    // Atomic because connection threads read it while the test changes it. Other paths get 404, so
    // a 200 shows that the ping asked for the configured address.
    std::atomic<int> status{200};
    LoopbackServer server([&](const LoopbackServer::Request& r, LoopbackServer::Connection& c) {
        c.Send(LoopbackServer::Reply(r.path == "/health" ? status.load() : 404, "ok"));
    });
    net_.SetHealthAddress(server.Url("/health"));
    auto ping = PingAndWait();
    EXPECT_GE(ping->Time(), 0);
    EXPECT_TRUE(net_.Reachable());

    status = 503;  // an unhealthy backend is not one to log in to
    ping = PingAndWait();
    EXPECT_FALSE(net_.Reachable());

    net_.SetHealthAddress("");
    EXPECT_FALSE(net_.Reachable());
}

TEST_F(NetTest, ClosedPortOrSilentServerIsUnreachable) {
    net_.SetHealthAddress("http://127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()) +
                          "/health");
    auto ping = PingAndWait();
    EXPECT_EQ(ping->Time(), -1);
    EXPECT_FALSE(net_.Reachable());

    LoopbackServer silent([](const auto&, auto& c) { c.Wait(10s); });
    net_.SetHealthAddress(silent.Url("/health"));
    // With 100 ms against a handler silent for ten seconds, the ping ends by timeout and reports
    // -1, just as a refused connection does.
    net_.SetPingTimeout(100ms);
    auto slow = net_.StartPing();
    EXPECT_FALSE(slow->IsDone());
    ASSERT_TRUE(PumpUntil(dispatcher_, [&] { return slow->IsDone(); }));
    EXPECT_EQ(slow->Time(), -1);
    EXPECT_FALSE(net_.Reachable());
}

TEST_F(NetTest, ThePingTellsItsCallerTheOutcomeOnTheDispatcher) {
    std::vector<bool> answers;
    auto record = [&](bool reachable) { answers.push_back(reachable); };
    // With no address set the outcome is known at once, yet the callback is queued, so a caller
    // can rely on it running after StartPing has returned.
    net_.StartPing(record);
    EXPECT_TRUE(answers.empty()) << "never from inside StartPing";
    dispatcher_.Drain();
    EXPECT_EQ(answers, std::vector<bool>{false});

    std::atomic<int> status{200};
    LoopbackServer server([&](const LoopbackServer::Request&, LoopbackServer::Connection& c) {
        c.Send(LoopbackServer::Reply(status.load(), "ok"));
    });
    net_.SetHealthAddress(server.Url("/health"));
    net_.StartPing(record);
    ASSERT_TRUE(PumpUntil(dispatcher_, [&] { return answers.size() == 2; }));
    status = 503;
    net_.StartPing(record);
    ASSERT_TRUE(PumpUntil(dispatcher_, [&] { return answers.size() == 3; }));
    EXPECT_EQ(answers, (std::vector<bool>{false, true, false}));
}

TEST_F(NetTest, FileNamesAreReducedToASafeBaseName) {
    struct Case {
        std::string in;
        std::optional<std::string> out;
    };
    // Both kinds of slash separate, and the part after the last one is the name. In "we
    // ird$name?.png" the space, $ and ? become underscores. An empty last part, "." and ".." leave
    // no usable name.
    for (const Case& c :
         {Case{"icon.png", "icon.png"}, Case{"Vetterby/assets/icon_2-b.png", "icon_2-b.png"},
          Case{"../../etc/passwd", "passwd"}, Case{"..\\..\\win.ini", "win.ini"},
          Case{"/abs/path/x.json", "x.json"}, Case{"we ird$name?.png", "we_ird_name_.png"},
          Case{"dir/", std::nullopt}, Case{"..", std::nullopt}, Case{"a/.", std::nullopt},
          Case{"", std::nullopt}}) {
        EXPECT_EQ(Net::SafeFileName(c.in), c.out) << c.in;
    }
    EXPECT_EQ(Net::SafeFileName(std::string(500, 'a'))->size(), 200u);

    const std::filesystem::path root = "/data";
    EXPECT_EQ(Net::SafeDestination(root, "RecGames/Assets", "../x.png"),
              root / "RecGames/Assets/x.png");
    EXPECT_EQ(Net::SafeDestination(root, "", "x.png"), root / "x.png");
    // From /data, RecGames/../.. climbs to /, outside the root. An absolute folder is refused as
    // well, since joining a path with it would replace the root.
    EXPECT_EQ(Net::SafeDestination(root, "RecGames/../..", "x.png"), std::nullopt);
    EXPECT_EQ(Net::SafeDestination(root, "/etc", "x.png"), std::nullopt);
    EXPECT_EQ(Net::SafeDestination(root, "RecGames", ".."), std::nullopt);
}

TEST_F(NetTest, DownloadWritesTheAnswerAndRefusesBadDestinations) {
    LoopbackServer server([](const LoopbackServer::Request& r, LoopbackServer::Connection& c) {
        if (r.path == "/files/config.json") {
            c.Send(LoopbackServer::Reply(200, "{\"version\":\"3\"}"));
        } else {
            c.Send(LoopbackServer::Reply(404, "missing"));
        }
    });
    // The name is reduced to config.json before it is joined to the folder, so its dots do not
    // move the file out of RecGames.
    const auto ok =
        DownloadAndWait(server.Url("/files/config.json"), "RecGames", "sub/../../config.json");
    ASSERT_TRUE(ok.ok) << ok.error;
    EXPECT_EQ(ok.file, dir_ / "RecGames" / "config.json");
    EXPECT_EQ(ReadWholeFile(ok.file), "{\"version\":\"3\"}");

    // A failed download leaves the earlier file as it was.
    const auto missing = DownloadAndWait(server.Url("/files/other"), "RecGames", "config.json");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.error.empty());
    EXPECT_EQ(ReadWholeFile(ok.file), "{\"version\":\"3\"}");

    // Seen from dir_ this folder would be a sibling in the temp directory. The server has a 200
    // ready for the address, so the failure comes from the destination alone.
    const auto escaping = DownloadAndWait(server.Url("/files/config.json"), "../outside", "x.json");
    EXPECT_FALSE(escaping.ok);
    EXPECT_FALSE(std::filesystem::exists(dir_.parent_path() / "outside"));

    const auto refused =
        DownloadAndWait("http://127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()) + "/x",
                        "RecGames", "y.json");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "RecGames" / "y.json"));
}

}  // namespace
}  // namespace engine
