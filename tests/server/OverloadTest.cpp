/*
 * Keeps the only worker busy on purpose, so that the state of the waiting queue can be built up
 * step by step. The service holds every call on a condition variable until it is opened, while
 * client threads send further calls and the test polls the queue length between steps. Each test
 * sets its limits, arranges the running and waiting calls, opens the service and compares the
 * statuses and the order of serving.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "TestClient.h"
#include "http/Transport.h"

// The transport under more blocking calls than its workers take: what waits is served in the
// order it came, one call per connection at a time, and what cannot wait is told to come back.
namespace servertest {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;

// Blocking calls that wait for the test's go-ahead, and the order they were served in.
class HeldService : public server::http::Service {
  public:
    server::http::Response Serve(const server::http::Request& request) override {
        std::unique_lock lock(mutex_);
        // The call is recorded before it blocks, so served_ shows the order in which calls reached
        // a worker, not the order in which they finished.
        served_.push_back(request.query.count("n") ? request.query.at("n") : "");
        changed_.notify_all();
        // The wait gives up the mutex, which lets Open, WaitForServed and Served in meanwhile.
        // Once open_ is set, later calls pass straight through.
        changed_.wait(lock, [&] { return open_; });
        return server::http::Response::Json(200, R"({"served":true})");
    }
    bool Blocking(const server::http::Request&) override { return true; }
    // The body differs from that of Serve, so a test can tell a refusal from a served call.
    server::http::Response Busy(const server::http::Request&) override {
        return server::http::Response::Json(503, R"({"busy":true})");
    }

    void Open() {
        // Opening is for good and may be repeated: TearDown calls this again after OpenAndFinish.
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void WaitForServed(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return served_.size() >= count; });
    }
    std::vector<std::string> Served() {
        std::lock_guard lock(mutex_);
        return served_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    std::vector<std::string> served_;
};

class OverloadTest : public ::testing::Test {
  protected:
    // Port 0 lets the system pick a free port, which Listen returns. Every test must call this, as
    // TearDown uses transport_ and network_ without checking them.
    void Start(server::http::TransportLimits limits) {
        transport_ = std::make_unique<server::http::Transport>(std::vector<net::io_context*>{&io_},
                                                               workers_, service_, limits);
        port_ = transport_->Listen("127.0.0.1", 0);
        network_ = std::thread([this] { io_.run(); });
    }
    void TearDown() override {
        // The service is opened first, also when a test stopped early, because a held call would
        // keep the client threads, and the worker joined last, from ever ending.
        service_.Open();
        for (auto& t : clients_)
            t.join();
        transport_->Close();
        guard_.reset();
        io_.stop();
        network_.join();
        workers_.join();
    }

    // A call on a connection of its own, answered in the background.
    void SendLater(const std::string& n, unsigned* status) {
        // The thread writes through status, so read the value only after OpenAndFinish has joined
        // the threads.
        clients_.emplace_back(
            [this, n, status] { *status = TestClient(port_).Send("GET", "/slow?n=" + n).status; });
    }
    void WaitForQueued(std::size_t count) {
        while (transport_->Queued() < count)
            std::this_thread::sleep_for(1ms);
    }
    // The worker busy with "running", and the call n waiting for it.
    void HoldTheWorkerAndQueue(const std::string& n, unsigned* running, unsigned* queued) {
        SendLater("running", running);
        // Without this wait, n could reach the worker first and "running" would be the one left in
        // the queue.
        service_.WaitForServed(1);
        SendLater(n, queued);
        WaitForQueued(1);
    }
    void OpenAndFinish() {
        service_.Open();
        for (auto& t : clients_)
            t.join();
        // The threads are joined already, and joining them again in TearDown would throw.
        clients_.clear();
    }

    // Members are destroyed in reverse order, so the transport goes before the service, the
    // workers and the io_context it was built with.
    net::io_context io_{1};
    net::executor_work_guard<net::io_context::executor_type> guard_ = net::make_work_guard(io_);
    net::thread_pool workers_{1};
    HeldService service_;
    std::unique_ptr<server::http::Transport> transport_;
    unsigned short port_ = 0;
    std::thread network_;
    std::vector<std::thread> clients_;
};

TEST_F(OverloadTest, ACallFindingTheQueueFullIsAnsweredBusyAtOnceAndTheOthersAreServed) {
    server::http::TransportLimits limits;
    // With room for one waiting call and an hour of patience, only the full queue can cause a busy
    // reply.
    limits.maxQueued = 1;
    limits.maxQueueWait = 3600s;
    Start(limits);
    unsigned running = 0, waiting = 0;
    HoldTheWorkerAndQueue("waiting", &running, &waiting);

    // Sent from the test's own thread while the worker is still held, so the reply has to come
    // without a worker.
    auto refused = TestClient(port_).Send("GET", "/slow?n=refused");
    EXPECT_EQ(refused.status, 503u);
    EXPECT_EQ(refused.body, R"({"busy":true})");
    EXPECT_EQ(refused.headers["Retry-After"], "1");

    OpenAndFinish();
    EXPECT_EQ(running, 200u);
    EXPECT_EQ(waiting, 200u);
    EXPECT_EQ(service_.Served(), (std::vector<std::string>{"running", "waiting"}));
}

TEST_F(OverloadTest, ACallThatWaitedPastTheLimitIsAnsweredBusyInsteadOfServedLate) {
    server::http::TransportLimits limits;
    limits.maxQueueWait = 50ms;
    Start(limits);
    unsigned running = 0, late = 0;
    HoldTheWorkerAndQueue("late", &running, &late);
    // The call was queued before this sleep, so it has waited at least 100 ms against a limit of
    // 50 ms when the worker becomes free.
    std::this_thread::sleep_for(limits.maxQueueWait * 2);  // past the limit, whatever the load

    OpenAndFinish();
    EXPECT_EQ(running, 200u);
    EXPECT_EQ(late, 503u);
    EXPECT_EQ(service_.Served(), std::vector<std::string>{"running"});
}

// A client that sends many calls at once gets no more turns than one that sends one.
TEST_F(OverloadTest, CallsAreServedInTurnOnePerConnection) {
    server::http::TransportLimits limits;
    limits.maxQueueWait = 3600s;
    Start(limits);
    unsigned running = 0, single = 0;
    SendLater("running", &running);
    service_.WaitForServed(1);
    int greedy = Connect(port_);
    std::string calls;
    for (auto* n : {"greedy1", "greedy2", "greedy3"})
        calls += std::string("GET /slow?n=") + n + " HTTP/1.1\r\nHost: t\r\n\r\n";
    ASSERT_EQ(::send(greedy, calls.data(), calls.size(), 0), static_cast<ssize_t>(calls.size()));
    // greedy1 must be waiting before "single" is sent, or "single" could get ahead of it.
    WaitForQueued(1);
    SendLater("single", &single);
    WaitForQueued(2);

    OpenAndFinish();
    // Nobody reads the replies to the greedy calls, so their end is awaited by count: running,
    // single and three greedy ones make 5.
    service_.WaitForServed(5);
    ::close(greedy);
    // greedy2 takes a place only after greedy1 is done, and by then "single" is already in line.
    EXPECT_EQ(service_.Served(),
              (std::vector<std::string>{"running", "greedy1", "single", "greedy2", "greedy3"}));
}

}  // namespace
}  // namespace servertest
