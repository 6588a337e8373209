#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/WebEncoding.h"
#include "http/LogThrottle.h"
#include "http/Message.h"
#include "http/Quota.h"

namespace server::http {

// What the transport hands each parsed request to.
class Service {
  public:
    virtual ~Service() = default;
    virtual Response Serve(const Request& request) = 0;
    virtual bool Blocking(const Request& request) = 0;
    // The retryable answer of an overloaded server, in the envelope of the request's API.
    virtual Response Busy(const Request& request) = 0;
    // A request answered later (its work waits for the disk without holding a thread): taken on
    // the network thread, answered through reply exactly once, from any thread.
    virtual bool Later(const Request&) { return false; }
    virtual void ServeLater(const Request&, Reply) {}
};

struct TransportLimits {
    std::size_t maxBody = 64 * 1024;
    std::size_t maxHeader = 8 * 1024;
    int idleSeconds = 120;
    // A change stream whose unsent events pass this is closed with an error event: a reader
    // that does not keep up must not grow the server's memory.
    std::size_t maxStreamQueue = 1024 * 1024;
    // A stream closed that way is cut off this long after, if its reader never took the event.
    int behindGraceSeconds = 10;
    // Open connections, overall and per address; both stay below the descriptor limit, so the
    // listener never runs out of descriptors. 0: as many as the descriptors allow.
    std::size_t maxConnections = 0;
    std::size_t maxConnectionsPerAddress = 1024;
    // Blocking calls waiting for a worker, and how long one may wait: beyond either the call is
    // answered busy at once, so under overload the queue stays short and no call waits long.
    std::size_t maxQueued = 4096;
    std::chrono::milliseconds maxQueueWait{400};
};

// Accepts HTTP/1.1 connections and runs each one as a chain of asynchronous reads and writes,
// so idle keep-alive connections cost no thread.
class Transport {
  public:
    // Each io_context is run by one thread; the listener lives on the first.
    Transport(std::vector<boost::asio::io_context*> contexts, boost::asio::thread_pool& workers,
              Service& service, TransportLimits limits);
    ~Transport();

    // Binds and starts accepting; answers the bound port. Throws when the address is unusable.
    unsigned short Listen(const std::string& address, unsigned short port);
    void Close();

    // Blocking calls waiting for a worker now.
    std::size_t Queued() const { return shared_.queued; }

    // What every connection works with.
    struct Shared {
        boost::asio::thread_pool& workers;
        Service& service;
        TransportLimits limits;
        Quota all;
        std::atomic<std::size_t> queued = 0;
    };

  private:
    void Accept();
    void Admit(boost::asio::ip::tcp::socket socket);
    void AcceptFailed(const boost::system::error_code& ec);

    std::vector<boost::asio::io_context*> contexts_;
    size_t next_ = 0;
    Shared shared_;
    boost::asio::ip::tcp::acceptor acceptor_;
    // After a failed accept (out of descriptors) the next one waits a moment instead of failing
    // again at once in a loop.
    boost::asio::steady_timer acceptPause_;
    Quota byAddress_;
    LogThrottle acceptErrors_;
    LogThrottle refusals_;
};

// The connections the descriptors allow: the soft limit less those already open and a margin
// for the database and files opened later.
std::size_t DescriptorRoom();

// Percent-decoding of a URL part ('+' is a space only in queries). False on a broken escape.
using engine::DecodeUrl;

// Splits a request target into its decoded path and query; false when it cannot be decoded.
bool ParseTarget(std::string_view target, std::string& path,
                 std::map<std::string, std::string>& query);

}  // namespace server::http
