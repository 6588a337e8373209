#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server::http {

// A request as the APIs see it: no transport types leak past the connection.
struct Request {
    std::string method;                                       // "GET", "POST", ...
    std::string path;                                         // decoded path without the query
    std::map<std::string, std::string> query;                 // decoded query parameters
    std::map<std::string, std::string, std::less<>> headers;  // names in lower case
    std::string body;
    std::string remote;  // the peer's address

    const std::string& Header(std::string_view lowerName) const {
        static const std::string kNone;
        auto it = headers.find(lowerName);
        return it == headers.end() ? kNone : it->second;
    }
};

// Receives the events of one change stream; Send may be called from any thread and does nothing
// once the peer has gone.
class EventSink {
  public:
    virtual ~EventSink() = default;
    virtual void Send(std::string text) = 0;
    virtual bool Open() const = 0;
};

struct Response {
    unsigned status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // more header fields, e.g. Location
    // Set for a change stream: called once the stream's header went out.
    std::function<void(std::shared_ptr<EventSink>)> stream;
    // Kept by the connection while its stream stays open (the stream's quota slots).
    std::vector<std::shared_ptr<void>> holds;

    static Response Json(unsigned status, std::string body) {
        Response r;
        r.status = status;
        r.body = std::move(body);
        return r;
    }
};

// Takes the answer of a request served later, from any thread.
using Reply = std::function<void(Response)>;

// One API mounted under a path prefix.
class Handler {
  public:
    virtual ~Handler() = default;
    virtual Response Handle(const Request& request) = 0;
    // True when the call may wait on a disk flush or a password hash; such calls run on the
    // worker pool so the network threads stay free.
    virtual bool Blocking(const Request&) const { return false; }
    // True when the call is taken on the network thread and answered later through reply
    // (see Service::Later).
    virtual bool Later(const Request&) const { return false; }
    virtual void ServeLater(const Request&, Reply) {}
};

}  // namespace server::http
