#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace engine::testing {

// A tiny HTTP/1.1 server on 127.0.0.1 for the client tests: each connection runs the handler on
// its own thread, which writes whatever raw bytes the test wants.
class LoopbackServer {
  public:
    struct Request {
        std::string method;
        std::string path;
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
    };

    // A borrowed view of the socket for the length of one handler call. Serve creates it and
    // closes the descriptor afterwards, so a handler must not keep it.
    class Connection {
      public:
        Connection(int fd, LoopbackServer& server) : fd_(fd), server_(server) {}
        bool Send(const std::string& bytes) {
            // MSG_NOSIGNAL turns a client that has gone into a false result; without it the write
            // could raise SIGPIPE and end the test process. A partial write counts as failure.
            return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                   static_cast<ssize_t>(bytes.size());
        }
        // Sleeps up to the given time; returns early (false) when the server stops.
        bool Wait(std::chrono::milliseconds time) { return server_.WaitUnlessStopped(time); }
        // True when the client closed its end within the given time.
        bool ClientGone(std::chrono::milliseconds within) {
            const auto end = std::chrono::steady_clock::now() + within;
            while (std::chrono::steady_clock::now() < end) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0) {
                    char c;
                    // Readable can mean data or a close. A received byte is thrown away and
                    // polling goes on; 0 is an orderly close, and an error counts as gone too.
                    if (::recv(fd_, &c, 1, 0) <= 0)
                        return true;
                }
            }
            return false;
        }

      private:
        int fd_;
        LoopbackServer& server_;
    };

    using Handler = std::function<void(const Request&, Connection&)>;

    explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // The port stays 0, so the system picks a free one and getsockname below reads back which.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, 128) != 0) {
            throw std::runtime_error("loopback server cannot listen");
        }
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }

    ~LoopbackServer() {
        {
            // The order matters: the flag and the wake-up release handlers in Wait, the shutdown
            // makes the blocked accept return, and the acceptor is joined before connections_ is
            // walked because it is the thread that appends to it.
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        ::shutdown(listener_, SHUT_RDWR);
        acceptor_.join();
        ::close(listener_);
        for (auto& t : connections_)
            t.join();
    }

    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int RequestCount() const { return requests_; }

    // Extra headers must bring their own line ends, as "X-Reply: yes\r\n" does, since the blank
    // line that closes the head follows them directly.
    static std::string Reply(int status, const std::string& body,
                             const std::string& extraHeaders = "") {
        return "HTTP/1.1 " + std::to_string(status) +
               " X\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
    }

    // A port with nothing listening on it.
    static int ClosedPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        return ntohs(addr.sin_port);
    }

  private:
    bool WaitUnlessStopped(std::chrono::milliseconds time) {
        std::unique_lock lock(mutex_);
        // wait_for gives the predicate's value, so a stop yields false, at once if it came before
        // the call, and a full wait yields true.
        return !wake_.wait_for(lock, time, [this] { return stopped_; });
    }

    void AcceptLoop() {
        for (;;) {
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                return;
            std::lock_guard lock(mutex_);
            if (stopped_) {
                ::close(fd);
                return;
            }
            connections_.emplace_back([this, fd] { Serve(fd); });
        }
    }

    void Serve(int fd) {
        Request request;
        if (ReadRequest(fd, request)) {
            ++requests_;
            Connection connection(fd, *this);
            handler_(request, connection);
        }
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }

    static bool ReadRequest(int fd, Request& request) {
        std::string data;
        char buffer[4096];
        std::size_t headerEnd;
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            data.append(buffer, static_cast<std::size_t>(n));
        }
        const std::string head = data.substr(0, headerEnd);
        std::size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        const auto sp1 = first.find(' ');
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, giving the method "GET" and, as the
        // path, the 2 characters from 4, "/a".
        const auto sp2 = first.find(' ', sp1 + 1);
        request.method = first.substr(0, sp1);
        request.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
        while (lineEnd != std::string::npos && lineEnd < head.size()) {
            // lineEnd is the break before the line being read. The last header has no break after
            // it, so next is npos; the length then runs past the end, substr clips it, and the
            // loop stops.
            const std::size_t next = head.find("\r\n", lineEnd + 2);
            const std::string line = head.substr(lineEnd + 2, next - lineEnd - 2);
            const auto colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (auto& c : name)
                    c = static_cast<char>(std::tolower(c));
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                request.headers[name] = value;
            }
            lineEnd = next;
        }
        // The reads above may already have taken in part of the body, so it starts with whatever
        // follows the four-byte terminator.
        request.body = data.substr(headerEnd + 4);
        const auto length = request.headers.find("content-length");
        const std::size_t want = length == request.headers.end()
                                     ? 0
                                     : static_cast<std::size_t>(std::atol(length->second.c_str()));
        while (request.body.size() < want) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            request.body.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace engine::testing
