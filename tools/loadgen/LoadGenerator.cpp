#include "LoadGenerator.h"

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>  // before Asio, whose coroutine header needs std::exchange

namespace loadgen {
namespace {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

struct Shared {
    std::string request;  // the serialized request, sent as it is every time
    tcp::endpoint endpoint;
    Clock::time_point measureFrom, stopAt;
    std::atomic<std::uint64_t> failures{0};
};

class Client : public std::enable_shared_from_this<Client> {
  public:
    Client(net::io_context& io, Shared& shared, std::vector<std::uint32_t>& latencies)
        : socket_(io), shared_(shared), latencies_(latencies) {}

    void Start() {
        socket_.async_connect(shared_.endpoint, [self = shared_from_this()](beast::error_code ec) {
            if (ec) {
                ++self->shared_.failures;
                return;
            }
            self->socket_.set_option(tcp::no_delay(true));
            self->Send();
        });
    }

  private:
    void Send() {
        if (Clock::now() >= shared_.stopAt)
            return Stop();
        sent_ = Clock::now();
        net::async_write(socket_, net::buffer(shared_.request),
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec)
                                 return self->Broken();
                             self->Receive();
                         });
    }

    void Receive() {
        parser_.emplace();
        parser_->body_limit(64 * 1024 * 1024);
        bhttp::async_read(
            socket_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec)
                    return self->Broken();
                auto now = Clock::now();
                if (self->sent_ >= self->shared_.measureFrom && now < self->shared_.stopAt) {
                    auto us =
                        std::chrono::duration_cast<std::chrono::microseconds>(now - self->sent_)
                            .count();
                    self->latencies_.push_back(static_cast<std::uint32_t>(us));
                    unsigned status = self->parser_->get().result_int();
                    if (status < 200 || status >= 300)
                        ++self->shared_.failures;
                }
                if (!self->parser_->get().keep_alive())
                    return self->Broken();
                self->Send();
            });
    }

    void Broken() {
        if (Clock::now() < shared_.stopAt)
            ++shared_.failures;
        Stop();
    }
    void Stop() {
        beast::error_code ec;
        socket_.close(ec);
    }

    tcp::socket socket_;
    Shared& shared_;
    std::vector<std::uint32_t>& latencies_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::response_parser<bhttp::string_body>> parser_;
    Clock::time_point sent_;
};

}  // namespace

LoadResult RunLoad(const LoadOptions& options) {
    Shared shared;
    std::string request =
        options.method + " " + options.target + " HTTP/1.1\r\nHost: " + options.host + "\r\n";
    for (auto& h : options.headers)
        request += h + "\r\n";
    if (!options.body.empty() || options.method == "POST" || options.method == "PUT")
        request += "Content-Length: " + std::to_string(options.body.size()) + "\r\n";
    request += "\r\n" + options.body;
    shared.request = request;
    shared.endpoint = tcp::endpoint(net::ip::make_address(options.host), options.port);

    int threads = std::max(1, options.threads);
    std::vector<std::unique_ptr<net::io_context>> ios;
    std::vector<std::vector<std::uint32_t>> latencies(static_cast<size_t>(threads));
    for (int t = 0; t < threads; ++t)
        ios.push_back(std::make_unique<net::io_context>(1));

    auto start = Clock::now();
    shared.measureFrom = start + options.warmup;
    shared.stopAt = shared.measureFrom + options.duration;
    for (int c = 0; c < options.connections; ++c) {
        auto t = static_cast<size_t>(c % threads);
        std::make_shared<Client>(*ios[t], shared, latencies[t])->Start();
    }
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
        auto i = std::min(all.size() - 1, static_cast<size_t>(q * static_cast<double>(all.size())));
        return all[i] / 1000.0;
    };
    result.p50Ms = at(0.50);
    result.p99Ms = at(0.99);
    result.maxMs = all.empty() ? 0 : all.back() / 1000.0;
    return result;
}

}  // namespace loadgen
