#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "store/Store.h"

namespace server::store::pg {

// The channel every process sharing the database notifies of its writes. A payload names its
// sender and what changed: "<sender> T <path>", "<sender> F <player> <player>",
// "<sender> N <player>", "<sender> L <login>" (a login ended) or "<sender> P <player> <login>"
// (the player's sessions ended but the login's).
inline constexpr const char* kChannel = "checkers_changes";
std::string TreePayload(const std::string& sender, const std::string& path);
std::string RelationPayload(const std::string& sender, const std::array<std::string, 2>& pair);
std::string NamePayload(const std::string& sender, const std::string& player);
std::string LoginPayload(const std::string& sender, const std::string& login);
std::string SessionsPayload(const std::string& sender, const std::string& player,
                            const std::string& exceptLogin);

// What the store itself keeps up with: whether it hears every change now (it does not while the
// connection is down), and the sessions ended elsewhere.
struct StoreHooks {
    std::function<void(bool listening)> listening;
    std::function<void(const std::string& login)> loginEnded;
    std::function<void(const std::string& player, const std::string& exceptLogin)> sessionsEnded;
};

// Listens on a connection of its own and passes the other senders' changes on; its own it
// skips, as the process told its streams of them already.
class Listener {
  public:
    Listener(std::string url, std::string self, StoreHooks hooks);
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
    StoreHooks hooks_;
    std::mutex mutex_;  // held while a change is passed on, so Set waits for it
    OutsideChanges changes_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace server::store::pg
