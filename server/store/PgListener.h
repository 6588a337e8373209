#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "store/Store.h"

namespace server::store::pg {

// The channel every process sharing the database notifies of its writes. A payload names its
// sender and what changed: "<sender> T <path>", "<sender> F <player> <player>" or
// "<sender> N <player>".
inline constexpr const char* kChannel = "checkers_changes";
std::string TreePayload(const std::string& sender, const std::string& path);
std::string RelationPayload(const std::string& sender, const std::array<std::string, 2>& pair);
std::string NamePayload(const std::string& sender, const std::string& player);

// Listens on a connection of its own and passes the other senders' changes on; its own it
// skips, as the process told its streams of them already.
class Listener {
  public:
    Listener(std::string url, std::string self);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    void Set(OutsideChanges changes);

  private:
    void Run();
    // Waits for notifications on one connection until it fails or the listener stops.
    void Listen();
    void Deliver(const std::string& payload);

    std::string url_;
    std::string self_;
    std::mutex mutex_;  // held while a change is passed on, so Set waits for it
    OutsideChanges changes_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace server::store::pg
