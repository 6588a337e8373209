/*
 * Drives an HTTP server over many keep-alive connections and sums up the latencies. RunLoad
 * serializes the requests up front, spreads the clients over one io_context per thread and runs
 * until each client has stopped by itself. A client cycles through Next, Send and Receive, with
 * one request in flight at a time. The request list and the times are fixed before the threads
 * start, latencies go to a vector per thread, and the failure count is atomic because all threads
 * add to it.
 */
#include "LoadGenerator.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace loadgen {
namespace {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

struct Shared {
    std::vector<std::string> requests;  // serialized, sent in turn
    tcp::endpoint endpoint;
    Clock::time_point measureFrom, stopAt;
    Clock::duration interval{0};  // per connection; zero in the closed loop
    std::atomic<std::uint64_t> failures{0};
};

// A client lives as long as a pending handler holds its shared pointer. Once no operation is
// outstanding it is destroyed, and an io_context without clients runs out of work. It must be
// created by make_shared before Start is called, as Start uses shared_from_this.
class Client : public std::enable_shared_from_this<Client> {
  public:
    Client(net::io_context& io, Shared& shared, std::vector<std::uint32_t>& latencies,
           Clock::time_point firstSend, std::size_t first, std::size_t step)
        : socket_(io),
          timer_(io),
          shared_(shared),
          latencies_(latencies),
          planned_(firstSend),
          next_(first),
          step_(step) {}

    void Start() {
        socket_.async_connect(shared_.endpoint, [self = shared_from_this()](beast::error_code ec) {
            // A failed connect is counted once and not retried; this client sends nothing in the
            // run.
            if (ec) {
                ++self->shared_.failures;
                return;
            }
            self->socket_.set_option(tcp::no_delay(true));
            self->Next();
        });
    }

  private:
    // Sends now in the closed loop; on the schedule otherwise (at once when running late).
    void Next() {
        if (shared_.interval == Clock::duration::zero()) {
            planned_ = Clock::now();
            return Send();
        }
        // Running late does not move the schedule. If a request was due at 100 ms but the previous
        // answer came at 130 ms, it goes out at once with 100 ms as its start, so an answer at 140
        // ms counts as 40 ms.
        if (planned_ <= Clock::now())
            return Send();
        timer_.expires_at(planned_);
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec)
                self->Send();
        });
    }

    void Send() {
        // The only check that ends a healthy client: without it the cycle would go on and the
        // worker's run() would not return.
        if (Clock::now() >= shared_.stopAt)
            return Stop();
        sent_ = planned_;
        planned_ += shared_.interval;
        // The buffer only refers to the string, so the list must stay unchanged while writes are
        // pending. With 3 connections and 5 requests, connection 1 sends 1, 4, 2, 0, 3 and then
        // starts again.
        const auto& request = shared_.requests[next_ % shared_.requests.size()];
        next_ += step_;
        net::async_write(socket_, net::buffer(request),
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec)
                                 return self->Broken();
                             self->Receive();
                         });
    }

    void Receive() {
        // A parser takes a single message, so each answer gets a new one. The buffer is kept, as
        // it may already hold bytes read past the end of the last message.
        parser_.emplace();
        parser_->body_limit(64 * 1024 * 1024);
        bhttp::async_read(
            socket_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec)
                    return self->Broken();
                auto now = Clock::now();
                // Counts only requests due after the warm-up and answered before the stop, and the
                // status is checked inside the same window. The 32 bits of microseconds are enough
                // for about 71 minutes.
                if (self->sent_ >= self->shared_.measureFrom && now < self->shared_.stopAt) {
                    auto us =
                        std::chrono::duration_cast<std::chrono::microseconds>(now - self->sent_)
                            .count();
                    self->latencies_.push_back(static_cast<std::uint32_t>(us));
                    unsigned status = self->parser_->get().result_int();
                    if (status < 200 || status >= 300)
                        ++self->shared_.failures;
                }
                // There is no reconnect step, so an answer that closes the connection ends this
                // client.
                if (!self->parser_->get().keep_alive())
                    return self->Broken();
                self->Next();
            });
    }

    void Broken() {
        // Errors after the stop time are part of shutting down and are not counted; those during
        // the warm-up are.
        if (Clock::now() < shared_.stopAt)
            ++shared_.failures;
        Stop();
    }
    void Stop() {
        beast::error_code ec;
        socket_.close(ec);
    }

    tcp::socket socket_;
    net::steady_timer timer_;
    Shared& shared_;
    std::vector<std::uint32_t>& latencies_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::response_parser<bhttp::string_body>> parser_;
    Clock::time_point sent_;     // when the request was due
    Clock::time_point planned_;  // when the next one is due
    std::size_t next_, step_;    // which of the requests goes next, and the stride
};

// One request, with "{c}" in its target replaced by the connection's number.
std::string Request(const LoadOptions& options, const std::string& authorization,
                    std::optional<int> connection) {
    std::string target = options.target;
    // Replaces the first mark only, and only when a connection number is given.
    if (auto at = target.find(kConnectionMark); connection && at != std::string::npos)
        target.replace(at, std::string_view(kConnectionMark).size(), std::to_string(*connection));
    std::string head =
        options.method + " " + target + " HTTP/1.1\r\nHost: " + options.host + "\r\n";
    for (auto& h : options.headers)
        head += h + "\r\n";
    // POST and PUT carry a length even with an empty body, which tells the server not to wait for
    // more.
    if (!options.body.empty() || options.method == "POST" || options.method == "PUT")
        head += "Content-Length: " + std::to_string(options.body.size()) + "\r\n";
    if (!authorization.empty())
        head += "X-Authorization: " + authorization + "\r\n";
    return head + "\r\n" + options.body;
}

// Connection c sends requests c, c + connections, ... of the list in turn.
std::vector<std::string> Requests(const LoadOptions& options) {
    std::vector<std::string> requests;
    // One request per connection makes the list as long as the stride, so each client keeps
    // hitting its own entry: of 4 connections, number 2 takes 2, then 6 % 4 = 2. Authorizations
    // are reused in a circle when there are fewer of them.
    if (options.target.find(kConnectionMark) != std::string::npos) {
        for (int c = 0; c < std::max(1, options.connections); ++c) {
            const auto& a = options.authorizations;
            requests.push_back(Request(options, a.empty() ? "" : a[c % a.size()], c));
        }
        return requests;
    }
    if (options.authorizations.empty())
        return {Request(options, "", std::nullopt)};
    for (auto& a : options.authorizations)
        requests.push_back(Request(options, a, std::nullopt));
    return requests;
}

}  // namespace

LoadResult RunLoad(const LoadOptions& options) {
    Shared shared;
    shared.requests = Requests(options);
    shared.endpoint = tcp::endpoint(net::ip::make_address(options.host), options.port);

    int threads = std::max(1, options.threads);
    std::vector<std::unique_ptr<net::io_context>> ios;
    // Sized here once, because the clients keep references to the inner vectors.
    std::vector<std::vector<std::uint32_t>> latencies(static_cast<size_t>(threads));
    for (int t = 0; t < threads; ++t)
        ios.push_back(std::make_unique<net::io_context>(1));

    auto start = Clock::now();
    shared.measureFrom = start + options.warmup;
    shared.stopAt = shared.measureFrom + options.duration;
    // The rate is shared by all connections: 100 connections at 1000 requests per second give each
    // an interval of 0.1 s, and connection 25 first sends 25 ms after the start.
    if (options.rate > 0)
        shared.interval = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(options.connections / options.rate));
    for (int c = 0; c < options.connections; ++c) {
        auto t = static_cast<size_t>(c % threads);
        // Spread over one interval so the connections do not send in step.
        auto first = start + shared.interval * c / std::max(1, options.connections);
        std::make_shared<Client>(*ios[t], shared, latencies[t], first, static_cast<size_t>(c),
                                 static_cast<size_t>(options.connections))
            ->Start();
    }
    // The connects are already queued, so run() finds work at once. It returns when the last
    // client of that thread has closed.
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] { ios[static_cast<size_t>(t)]->run(); });
    for (auto& w : workers)
        w.join();

    std::vector<std::uint32_t> all;
    for (auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    LoadResult result;
    result.requests = all.size();
    result.failures = shared.failures.load();
    result.seconds = std::chrono::duration<double>(options.duration).count();
    auto at = [&](double q) {
        if (all.empty())
            return 0.0;
        // Index into the sorted list, capped at the last element: 200 samples give index 198 for
        // 0.99. The division turns microseconds into milliseconds.
        auto i = std::min(all.size() - 1, static_cast<size_t>(q * static_cast<double>(all.size())));
        return all[i] / 1000.0;
    };
    result.p50Ms = at(0.50);
    result.p99Ms = at(0.99);
    result.maxMs = all.empty() ? 0 : all.back() / 1000.0;
    return result;
}

}  // namespace loadgen
