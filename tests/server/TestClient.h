#pragma once

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// A small blocking HTTP/1.1 client for the tests: one connection per request, or raw bytes for
// requests no well-behaved client would send.
namespace servertest {

struct Reply {
    unsigned status = 0;
    std::string body;
    std::map<std::string, std::string> headers;
    nlohmann::json Json() const { return nlohmann::json::parse(body, nullptr, false); }
};

// A socket connected to the loopback port; throws when the connection is refused.
int Connect(unsigned short port);

class TestClient {
  public:
    explicit TestClient(unsigned short port) : port_(port) {}

    Reply Send(const std::string& method, const std::string& target, const std::string& body = "",
               const std::map<std::string, std::string>& headers = {}) const;
    // POST of a JSON body with the JSON content type and, when given, the ticket.
    Reply Post(const std::string& target, const nlohmann::json& body,
               const std::string& ticket = "") const;
    // Writes the bytes as they are and answers what came back before the peer closed or the
    // time ran out.
    std::string Raw(const std::string& bytes,
                    std::chrono::milliseconds wait = std::chrono::milliseconds(2000)) const;

    unsigned short Port() const { return port_; }

  private:
    unsigned short port_;
};

// An open change stream; Next waits for the next event's data.
class EventStream {
  public:
    EventStream(unsigned short port, const std::string& target, const std::string& ticket);
    ~EventStream();
    // The JSON of the next "put" event, or null after the timeout.
    nlohmann::json Next(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    unsigned Status() const { return status_; }
    // Everything still to come, when the server closes the stream within the timeout.
    std::optional<std::string> UntilClosed(std::chrono::milliseconds timeout);

  private:
    int fd_ = -1;
    std::string buffer_;
    unsigned status_ = 0;
};

}  // namespace servertest
