/*
 * Waits on a thread of its own for a browser's redirect to a loopback port and posts the query
 * parameters to the dispatcher. The constructor opens the port and starts Run, which passes
 * connections to Serve until one is the redirect or the deadline passes. The destructor sets
 * stop_, the flag both threads share, and joins the thread before it closes the listener.
 */
#include "backend/LoopbackReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

#include "engine/net/WebEncoding.h"

namespace backend {

namespace {

// Tested before each read of up to 2048 bytes, so a request can grow to 16383 + 2048 = 18431
// bytes.
constexpr std::size_t kLongestRequest = 16 * 1024;

void Reply(int connection, const char* status, const std::string& body) {
    const std::string response = std::string("HTTP/1.1 ") + status +
                                 "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                 body;
    std::size_t sent = 0;
    // send may take only part of the data. MSG_NOSIGNAL turns a closed connection into an error
    // return instead of a SIGPIPE, which would end the process.
    while (sent < response.size()) {
        const ssize_t n =
            ::send(connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

// "a=1&b&=3" gives a as "1" and b as empty, and drops the pair without a key. A repeated key keeps
// its last value. On false, out may already hold earlier pairs.
bool LoopbackReceiver::ParseQuery(const std::string& text, Query& out) {
    std::size_t start = 0;
    while (start < text.size()) {
        // When no '&' is left, find gives npos, the largest value, and min turns it into the end
        // of the text.
        const auto end = std::min(text.find('&', start), text.size());
        const std::string pair = text.substr(start, end - start);
        const auto eq = pair.find('=');
        std::string key, value;
        if (!engine::DecodeUrl(pair.substr(0, eq), key, true) ||
            (eq != std::string::npos && !engine::DecodeUrl(pair.substr(eq + 1), value, true)))
            return false;
        if (!key.empty())
            out[key] = value;
        start = end + 1;
    }
    return true;
}

LoopbackReceiver::LoopbackReceiver(engine::Dispatcher& dispatcher,
                                   std::function<void(Query)> onRedirect, std::chrono::seconds wait)
    : dispatcher_(dispatcher), onRedirect_(std::move(onRedirect)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks a free one; getsockname then reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run when a constructor throws, so the socket is closed here.
        if (listener_ >= 0)
            ::close(listener_);
        throw std::runtime_error("no loopback port for the sign-in");
    }
    port_ = ntohs(address.sin_port);
    // Started last, because Run uses the members set above.
    thread_ =
        std::thread([this, deadline = std::chrono::steady_clock::now() + wait] { Run(deadline); });
}

LoopbackReceiver::~LoopbackReceiver() {
    // Run notices this within its 100 ms poll, but a connection being served can delay the join by
    // up to 2 seconds per read.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    ::close(listener_);
}

std::string LoopbackReceiver::RedirectUri() const {
    return "http://127.0.0.1:" + std::to_string(port_) + kPath;
}

void LoopbackReceiver::Run(std::chrono::steady_clock::time_point deadline) {
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 100) <= 0)
            continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        const bool done = Serve(connection);
        ::close(connection);
        // A refused request, such as one for another path, does not end the wait.
        if (done)
            return;
    }
    // Reached at the deadline or on stop; Deliver drops it in the second case.
    Deliver({});
}

void LoopbackReceiver::Deliver(Query query) {
    if (stop_)
        return;
    // Posted work may outlive this object: it carries its own copy of the handler.
    dispatcher_.Post([handler = onRedirect_, query = std::move(query)] { handler(query); });
}

bool LoopbackReceiver::Serve(int connection) {
    std::string request;
    char buffer[2048];
    // The request may come in pieces; the blank line marks the end of its headers.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < kLongestRequest) {
        pollfd readable{connection, POLLIN, 0};
        if (::poll(&readable, 1, 2000) <= 0)
            return false;
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    // The prefix is 14 characters long, so in "GET /callback?a=1 HTTP/1.1" the space is found at
    // 17 and the query is the 3 characters between.
    const std::string prefix = std::string("GET ") + kPath + "?";
    const auto end = request.find(' ', prefix.size());
    Query parsed;
    if (request.rfind(prefix, 0) != 0 || end == std::string::npos ||
        !ParseQuery(request.substr(prefix.size(), end - prefix.size()), parsed)) {
        Reply(connection, "404 Not Found", "<!DOCTYPE html><p>Not here.</p>");
        return false;
    }
    // Handed over before the page goes out, so that whoever waits for the page finds the
    // sign-in already going on (a headless clock stands still only while something is due).
    Deliver(std::move(parsed));
    Reply(connection, "200 OK",
          "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Checkers</title></head>"
          "<body><p>Signed in. You can close this window and return to the game.</p></body>"
          "</html>");
    return true;
}

}  // namespace backend
