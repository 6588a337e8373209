/*
 * Merges the login state and the last reachability answer into one flag. Logins and ping answers
 * both end in Update, which raises onlineChanged only when the flag flips.
 */
#include "ui/screens/LiveOnlineFeed.h"

#include <utility>

namespace ui {

LiveOnlineFeed::LiveOnlineFeed(Sources sources)
    : gate_(std::move(sources.gate)),
      loggedIn_(std::move(sources.loggedIn)),
      ping_(std::move(sources.ping)) {
    if (sources.onLogin)
        login_ = sources.onLogin->Subscribe([this](bool) {
            // The login's answer counts at once; the backend is asked again as well.
            Update();
            CheckReachability();
        });
}

void LiveOnlineFeed::CheckReachability() {
    // One check runs at a time: calls during it are dropped until its answer clears checking_.
    if (checking_ || !ping_)
        return;
    checking_ = true;
    ping_([self = std::weak_ptr<LiveOnlineFeed*>(self_)](bool reachable) {
        if (auto feed = self.lock()) {
            (*feed)->checking_ = false;
            (*feed)->reachable_ = reachable;
            (*feed)->Update();
        }
    });
}

void LiveOnlineFeed::Update() {
    const bool online = reachable_ && loggedIn_ && loggedIn_();
    if (online == online_)
        return;
    online_ = online;
    onlineChanged.Raise(online);
}

}  // namespace ui
