#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "engine/Dispatcher.h"

namespace backend {

// Where the browser hands the sign-in back: a one-shot HTTP listener on 127.0.0.1 at a free
// port. The first "GET /callback?..." is answered with a short page and its query goes to
// `onRedirect` on the dispatcher's thread; when nothing came within the wait, an empty query.
// Destroying it stops the listener; after that nothing more is posted.
class LoopbackReceiver {
  public:
    using Query = std::map<std::string, std::string>;
    static constexpr const char* kPath = "/callback";

    // Throws std::runtime_error when no port can be had.
    LoopbackReceiver(engine::Dispatcher& dispatcher, std::function<void(Query)> onRedirect,
                     std::chrono::seconds wait);
    ~LoopbackReceiver();
    LoopbackReceiver(const LoopbackReceiver&) = delete;
    LoopbackReceiver& operator=(const LoopbackReceiver&) = delete;

    unsigned short Port() const { return port_; }
    std::string RedirectUri() const;

    // "a=1&b=x%20y" as a map; none for a malformed escape.
    static bool ParseQuery(const std::string& text, Query& out);

  private:
    void Run(std::chrono::steady_clock::time_point deadline);
    // Reads one request; true when it was the redirect (its parameters then went to Deliver).
    bool Serve(int connection);
    void Deliver(Query query);

    engine::Dispatcher& dispatcher_;
    std::function<void(Query)> onRedirect_;
    int listener_ = -1;
    unsigned short port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace backend
