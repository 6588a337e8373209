/*
 * Carries out one blocking HTTP/1.1 exchange over a loopback TCP connection and turns the outcome
 * into an Answer. Send connects, writes the formatted request, reads until the peer closes and
 * hands the collected bytes to Parse. A failed connect, write or read ends as the default Answer
 * with status 0, which the caller can take as a sign to try again. No state is kept between calls.
 */
#include "HttpCall.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace killtest {

namespace {

class Socket {
  public:
    Socket() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {}
    ~Socket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return fd_; }

  private:
    int fd_;
};

bool Connect(const Socket& s, unsigned short port, std::chrono::milliseconds timeout) {
    // Splits the milliseconds into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
    // The limit holds for each send or recv by itself, not for the whole exchange.
    timeval tv{static_cast<time_t>(timeout.count() / 1000),
               static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
    ::setsockopt(s.Fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(s.Fd(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return s.Fd() >= 0 &&
           ::connect(s.Fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

std::string Format(const Call& call) {
    std::ostringstream out;
    out << call.method << ' ' << call.target << " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        << "Connection: close\r\nContent-Length: " << call.body.size() << "\r\n";
    for (auto& [name, value] : call.headers)
        out << name << ": " << value << "\r\n";
    out << "\r\n" << call.body;
    return out.str();
}

bool WriteAll(const Socket& s, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a dropped connection into an error; without it SIGPIPE
        // would by default end this process. send may take only part of the bytes, so the loop
        // goes on from sent.
        auto n = ::send(s.Fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// The whole answer once its body is complete by Content-Length (or the peer closed cleanly).
Answer Parse(const std::string& raw) {
    Answer answer;
    auto end = raw.find("\r\n\r\n");
    if (end == std::string::npos || raw.compare(0, 5, "HTTP/") != 0)
        return answer;
    std::istringstream head(raw.substr(0, end));
    std::string line, version;
    std::getline(head, line);
    std::istringstream(line) >> version >> answer.status;
    while (std::getline(head, line)) {
        auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        auto name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        auto value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        // getline cuts at the newline and leaves the carriage return on the value, so it is
        // stripped here with trailing spaces.
        value.erase(value.find_last_not_of("\r ") + 1);
        answer.headers[name] = value;
    }
    answer.body = raw.substr(end + 4);
    auto length = answer.headers.find("content-length");
    // The end of the stream alone does not prove a whole answer: with Content-Length 20 and 12
    // body bytes received, the status falls back to 0.
    if (length == answer.headers.end() || answer.body.size() != std::stoul(length->second))
        return Answer{};  // cut short: no answer
    return answer;
}

}  // namespace

Answer Send(unsigned short port, const Call& call, std::chrono::milliseconds timeout) {
    Socket s;
    if (!Connect(s, port, timeout) || !WriteAll(s, Format(call)))
        return {};
    std::string raw;
    char chunk[16384];
    ssize_t n;
    while ((n = ::recv(s.Fd(), chunk, sizeof chunk, 0)) > 0)
        raw.append(chunk, static_cast<size_t>(n));
    if (n < 0)
        return {};  // reset or timed out
    return Parse(raw);
}

}  // namespace killtest
