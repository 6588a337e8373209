#pragma once

#include <functional>
#include <memory>

#include "engine/Event.h"
#include "ui/screens/ScreenFeeds.h"

namespace ui {

// The online state of the running game: online while the player is logged in and the last
// reachability check of the backend succeeded; the version verdict is the gate's.
class LiveOnlineFeed final : public OnlineFeed {
  public:
    // Starts one reachability check; the answer comes once, on the main thread.
    using Ping = std::function<void(std::function<void(bool reachable)>)>;

    struct Sources {
        std::unique_ptr<VersionGate> gate;
        std::function<bool()> loggedIn;
        // The login's answers (true on success); the feed checks the backend after each.
        engine::Event<bool>* onLogin = nullptr;
        Ping ping;
    };

    explicit LiveOnlineFeed(Sources sources);

    bool Online() const override { return online_; }
    void CheckReachability() override;

    bool IsInitialized() const override { return gate_->IsInitialized(); }
    bool IsValidForMultiplayer() const override { return gate_->IsValidForMultiplayer(); }
    engine::Event<bool>& OnMultiplayerValidation() override {
        return gate_->OnMultiplayerValidation();
    }

  private:
    void Update();

    std::unique_ptr<VersionGate> gate_;
    std::function<bool()> loggedIn_;
    Ping ping_;
    engine::Subscription login_;
    bool reachable_ = false;
    bool online_ = false;
    bool checking_ = false;
    // Answers that arrive after the feed is gone are dropped.
    std::shared_ptr<LiveOnlineFeed*> self_ = std::make_shared<LiveOnlineFeed*>(this);
};

}  // namespace ui
