#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "ServerFixture.h"
#include "http/LogThrottle.h"
#include "http/WorkGate.h"

// What one client may hold of the server: streams, connections, password work, accounts.
namespace servertest {
namespace {

using nlohmann::json;

// A reader slow enough to fall behind, on a machine slow enough that the writes take a while:
// the cut-off waits longer than the test takes to read.
class SlowReaderServerTest : public ServerTest {
  protected:
    server::ServerOptions Options() override {
        auto o = ServerTest::Options();
        o.streamGraceSeconds = 120;
        return o;
    }
};

TEST_F(SlowReaderServerTest, StreamThatFallsBehindIsClosedWithAnErrorEvent) {
    auto login = DeviceLogin("device-1");
    std::string ticket = login["SessionTicket"], id = login["PlayFabId"];
    EventStream unread(Client().Port(), "/db/all_matches/" + id + ".json", ticket);
    ASSERT_EQ(unread.Status(), 200u);
    // Each write sends the whole growing node again: far more than the socket buffers hold.
    std::string value(60 * 1000, 'x');
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(Client()
                      .Send("PUT", "/db/all_matches/" + id + "/m" + std::to_string(i) + ".json",
                            json(value).dump(), {{"X-Authorization", ticket}})
                      .status,
                  200u);
    auto rest = unread.UntilClosed(std::chrono::seconds(30));
    ASSERT_TRUE(rest);
    EXPECT_NE(rest->find("event: cancel\n"), std::string::npos);
    // The player's other streams go on; a first value above the cap still comes whole.
    EventStream fresh(Client().Port(), "/db/all_matches/" + id + ".json", ticket);
    EXPECT_EQ(fresh.Next()["data"].size(), 40u);
}

TEST_F(ServerTest, StreamsPerPlayerAreLimitedAndFreedOnClose) {
    std::string ticket = DeviceLogin("device-1")["SessionTicket"];
    std::vector<std::unique_ptr<EventStream>> open;
    for (int i = 0; i < 16; ++i) {
        open.push_back(std::make_unique<EventStream>(Client().Port(), "/db/ranks.json", ticket));
        ASSERT_EQ(open.back()->Status(), 200u) << i;
    }
    EXPECT_EQ(EventStream(Client().Port(), "/db/ranks.json", ticket).Status(), 429u);
    // Another player from the same address still gets his.
    std::string other = DeviceLogin("device-2")["SessionTicket"];
    EXPECT_EQ(EventStream(Client().Port(), "/db/ranks.json", other).Status(), 200u);
    open.pop_back();
    bool freed = false;
    for (int attempt = 0; attempt < 50 && !freed; ++attempt)
        if (!(freed = EventStream(Client().Port(), "/db/ranks.json", ticket).Status() == 200u))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(freed);
}

TEST_F(ServerTest, LookUpsArePacedPerAddressWhateverTheSession) {
    std::string id = DeviceLogin("device-0")["PlayFabId"];
    // A fresh account every few calls would get a fresh session rate.
    std::vector<std::string> tickets;
    for (int i = 1; i <= 6; ++i)
        tickets.push_back(DeviceLogin("device-" + std::to_string(i))["SessionTicket"]);
    std::vector<bool> refused;
    for (int i = 0; i < 60; ++i)
        refused.push_back(Error(Client().Post("/Client/GetPlayerProfile", {{"PlayFabId", id}},
                                              tickets[i / 10])) ==
                          "APIClientRequestRateLimitExceeded");
    EXPECT_EQ(std::count(refused.begin(), refused.begin() + 40, true), 0);
    EXPECT_GT(std::count(refused.begin() + 40, refused.end(), true), 0);
}

TEST_F(ServerTest, ReadingTheOwnAccountIsNoLookUpAndIsNotPaced) {
    auto login = DeviceLogin("device-1");
    std::string ticket = login["SessionTicket"], id = login["PlayFabId"];
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(Client().Post("/Client/GetAccountInfo", json::object(), ticket).status, 200u)
            << i;
        ASSERT_EQ(Client().Post("/Client/GetAccountInfo", {{"PlayFabId", id}}, ticket).status, 200u)
            << i;
    }
    // Another player's account is still a look-up, paced with the rest.
    std::string other = DeviceLogin("device-2")["PlayFabId"];
    std::vector<bool> refused;
    for (int i = 0; i < 60; ++i)
        refused.push_back(Error(Client().Post("/Client/GetAccountInfo", {{"PlayFabId", other}},
                                              ticket)) == "APIClientRequestRateLimitExceeded");
    EXPECT_GT(std::count(refused.begin(), refused.end(), true), 0);
}

// True when the server closed the connection within the time.
bool ClosedWithin(int fd, std::chrono::milliseconds wait) {
    pollfd p{fd, POLLIN, 0};
    char byte;
    return ::poll(&p, 1, static_cast<int>(wait.count())) == 1 && ::recv(fd, &byte, 1, 0) == 0;
}

class CappedServerTest : public ServerTest {
  protected:
    server::ServerOptions Options() override {
        auto o = ServerTest::Options();
        o.maxConnections = 20;
        return o;
    }
};

TEST_F(CappedServerTest, ConnectionsOverTheCapAreClosedAndIdleOnesGoWhenItNears) {
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i)
        idle.push_back(Connect(Client().Port()));
    EXPECT_TRUE(ClosedWithin(idle.back(), std::chrono::seconds(1)));
    // The quiet ones are closed early, so a real request gets through within seconds.
    auto start = std::chrono::steady_clock::now();
    unsigned status = 0;
    while (status != 200 && std::chrono::steady_clock::now() - start < std::chrono::seconds(15)) {
        try {
            status = Client().Send("GET", "/health").status;
        } catch (const std::exception&) {  // closed at once: still full
        }
        if (status != 200)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(status, 200u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Quiet ones were closed long before the usual idle time: enough of them to fall below
    // three quarters of the cap, whichever the timers reached first.
    const auto closed = std::count_if(idle.begin(), idle.begin() + 20, [](int fd) {
        return ClosedWithin(fd, std::chrono::milliseconds(50));
    });
    EXPECT_GE(closed, 1);
    for (int fd : idle)
        ::close(fd);
}

TEST(LogThrottleTest, LetsOneLineThroughPerIntervalAndCountsTheRest) {
    server::http::LogThrottle throttle(std::chrono::seconds(10));
    auto t0 = server::http::LogThrottle::Clock::time_point{} + std::chrono::hours(1);
    struct Case {
        int second;
        std::optional<std::size_t> pass;
    };
    for (auto [second, pass] : {Case{0, 0}, Case{1, std::nullopt}, Case{9, std::nullopt},
                                Case{12, 2}, Case{13, std::nullopt}, Case{40, 1}})
        EXPECT_EQ(throttle.Pass(t0 + std::chrono::seconds(second)), pass) << second;
}

TEST(WorkGateTest, RunsABoundedNumberQueuesABoundedNumberAndTurnsTheRestAway) {
    server::http::WorkGate gate(1, 1, std::chrono::seconds(5));
    auto running = gate.Enter();
    ASSERT_TRUE(running);
    bool queuedGotIn = false;
    std::thread queued([&] { queuedGotIn = gate.Enter() != nullptr; });
    while (gate.Waiting() == 0)
        std::this_thread::yield();
    EXPECT_FALSE(gate.Enter());  // the queue is full: turned away at once
    running.reset();
    queued.join();
    EXPECT_TRUE(queuedGotIn);
    EXPECT_TRUE(gate.Enter());
}

TEST(WorkGateTest, AJobThatWaitedTooLongIsTurnedAway) {
    server::http::WorkGate gate(1, 4, std::chrono::milliseconds(50));
    auto running = gate.Enter();
    EXPECT_FALSE(gate.Enter());
}

}  // namespace
}  // namespace servertest
