/*
 * Talks to a server on the loopback port at two levels. Send and Post go through Beast and parse
 * the whole response, while Raw and EventStream work on a plain socket with Connect, WriteAll and
 * ReadSome. The socket helpers wait in short slices, and their callers hold the deadline.
 * EventStream reads the response head in its constructor and keeps the bytes after it in buffer_,
 * from which Next and UntilClosed go on.
 */
#include "TestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <stdexcept>

namespace servertest {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace net = boost::asio;

int Connect(unsigned short port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The descriptor has no owner yet, so it is closed here before the throw.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot connect");
    }
    return fd;
}

namespace {

void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it
        // SIGPIPE would end the whole test process.
        auto n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;  // the server may close early on a refused request
        // send may take only part of the bytes, so the loop goes on from where it stopped.
        done += static_cast<size_t>(n);
    }
}

// Reads what arrives within the timeout; false when the peer closed.
bool ReadSome(int fd, std::string& into, std::chrono::milliseconds timeout) {
    pollfd p{fd, POLLIN, 0};
    // A timeout returns true with nothing added, because the connection is still open. Callers
    // therefore need a deadline of their own to leave their loops.
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0)
        return true;
    char chunk[4096];
    auto n = ::recv(fd, chunk, sizeof chunk, 0);
    // Zero is an orderly close and a negative value an error; both count as closed.
    if (n <= 0)
        return false;
    into.append(chunk, static_cast<size_t>(n));
    return true;
}

}  // namespace

Reply TestClient::Send(const std::string& method, const std::string& target,
                       const std::string& body,
                       const std::map<std::string, std::string>& headers) const {
    net::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port_));
    // 11 is Beast's notation for HTTP/1.1.
    bhttp::request<bhttp::string_body> request(bhttp::string_to_verb(method), target, 11);
    request.set(bhttp::field::host, "127.0.0.1");
    for (auto& [name, value] : headers)
        request.set(name, value);
    request.body() = body;
    // Sets Content-Length from the body, so it must follow the assignment of the body.
    request.prepare_payload();
    bhttp::write(stream, request);
    beast::flat_buffer buffer;
    bhttp::response_parser<bhttp::string_body> parser;
    // Raises Beast's default limit for response bodies, which would make the read fail on large
    // answers.
    parser.body_limit(64 * 1024 * 1024);
    bhttp::read(stream, buffer, parser);
    auto& response = parser.get();
    Reply reply;
    reply.status = response.result_int();
    reply.body = response.body();
    // A header that occurs more than once keeps its last value, since the map has one entry per
    // name.
    for (auto& field : response)
        reply.headers[std::string(field.name_string())] = std::string(field.value());
    // With the error code passed in, a connection the server has already closed does not throw
    // here.
    beast::error_code ec;
    stream.socket().shutdown(net::ip::tcp::socket::shutdown_both, ec);
    return reply;
}

Reply TestClient::Post(const std::string& target, const nlohmann::json& body,
                       const std::string& ticket) const {
    std::map<std::string, std::string> headers{{"Content-Type", "application/json"}};
    if (!ticket.empty())
        headers["X-Authorization"] = ticket;
    return Send("POST", target, body.dump(), headers);
}

std::string TestClient::Raw(const std::string& bytes, std::chrono::milliseconds wait) const {
    int fd = Connect(port_);
    WriteAll(fd, bytes);
    std::string out;
    auto end = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < end &&
           ReadSome(fd, out, std::chrono::milliseconds(100))) {
        if (out.find("\r\n\r\n") != std::string::npos) {
            // Complete once the announced body is there.
            auto head = out.substr(0, out.find("\r\n\r\n"));
            // 16 is the length of "Content-Length: " and 4 that of the blank line after the head.
            // A head of 80 bytes that announces 20 is complete at 104. Without this header the
            // loop runs until the peer closes or the time is up.
            auto at = head.find("Content-Length: ");
            if (at != std::string::npos &&
                out.size() >= head.size() + 4 + std::stoul(head.substr(at + 16)))
                break;
        }
    }
    ::close(fd);
    return out;
}

EventStream::EventStream(unsigned short port, const std::string& target,
                         const std::string& ticket) {
    fd_ = Connect(port);
    WriteAll(fd_, "GET " + target +
                      " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n" +
                      (ticket.empty() ? "" : "X-Authorization: " + ticket + "\r\n") + "\r\n");
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (buffer_.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < end)
        if (!ReadSome(fd_, buffer_, std::chrono::milliseconds(100)))
            break;
    // In "HTTP/1.1 200" the code starts at offset 9 and has three digits. With a shorter answer
    // the status stays 0.
    if (buffer_.size() > 12)
        status_ = static_cast<unsigned>(std::stoul(buffer_.substr(9, 3)));
    // Events may arrive together with the head, so what follows the blank line is kept for Next.
    auto head = buffer_.find("\r\n\r\n");
    buffer_ = head == std::string::npos ? "" : buffer_.substr(head + 4);
}

EventStream::~EventStream() {
    if (fd_ >= 0)
        ::close(fd_);
}

nlohmann::json EventStream::Next(std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // A blank line ends an event. An incomplete one stays in the buffer until more bytes
        // arrive.
        auto cut = buffer_.find("\n\n");
        if (cut != std::string::npos) {
            auto event = buffer_.substr(0, cut);
            buffer_ = buffer_.substr(cut + 2);
            // Events of other kinds are dropped, and the search goes on in the rest of the buffer.
            if (event.rfind("event: put\n", 0) != 0)
                continue;
            auto data = event.substr(event.find("data: ") + 6);
            return nlohmann::json::parse(data, nullptr, false);
        }
        // Checked after the buffer, so an event that has already arrived is returned even when the
        // time is up.
        if (std::chrono::steady_clock::now() >= end)
            return nullptr;
        if (!ReadSome(fd_, buffer_, std::chrono::milliseconds(50)))
            return nullptr;
    }
}

std::optional<std::string> EventStream::UntilClosed(std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    // A stream still open at the deadline gives no value, which differs from one that closed
    // without sending anything more.
    while (std::chrono::steady_clock::now() < end)
        if (!ReadSome(fd_, buffer_, std::chrono::milliseconds(50)))
            return std::move(buffer_);
    return std::nullopt;
}

}  // namespace servertest
