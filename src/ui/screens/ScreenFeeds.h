#pragma once

#include <memory>
#include <string>

#include "engine/Event.h"
#include "engine/Singleton.h"

namespace ui {

// Data the screens show that services of their own provide (backend reachability, the version
// gate, scores and ranks, avatars and badges). The screens read it through these interfaces;
// until a service plugs itself in, the offline stand-ins answer.

class OnlineFeed {
  public:
    virtual ~OnlineFeed() = default;
    // The last backend call succeeded.
    virtual bool Online() const { return false; }
    // The version gate has finished its start-up check, and its verdict.
    virtual bool VersionChecked() const { return true; }
    virtual bool VersionValid() const { return true; }
    engine::Event<bool> onlineChanged;
};

class ProgressFeed {
  public:
    static constexpr int kNoValue = -1;
    virtual ~ProgressFeed() = default;
    virtual int PlayerScore() const { return kNoValue; }
    virtual int PlayerRank() const { return kNoValue; }
    virtual int OpponentScore(const std::string& /*playFabId*/) const { return kNoValue; }
    virtual int OpponentRank(const std::string& /*playFabId*/) const { return kNoValue; }
    // The own avatar is still the one every new player gets.
    virtual bool AvatarIsDefault() const { return false; }
    virtual void PickRandomAvatar() {}
    // An achievement has unlocked a badge.
    virtual bool BadgeUnlocked() const { return false; }
};

class ScreenFeeds : public engine::CSingleton<ScreenFeeds> {
  public:
    OnlineFeed& Online() { return *online_; }
    ProgressFeed& Progress() { return *progress_; }
    void SetOnline(std::unique_ptr<OnlineFeed> feed) {
        online_ = feed ? std::move(feed) : std::make_unique<OnlineFeed>();
    }
    void SetProgress(std::unique_ptr<ProgressFeed> feed) {
        progress_ = feed ? std::move(feed) : std::make_unique<ProgressFeed>();
    }

  private:
    friend class engine::CSingleton<ScreenFeeds>;
    ScreenFeeds() = default;
    std::unique_ptr<OnlineFeed> online_ = std::make_unique<OnlineFeed>();
    std::unique_ptr<ProgressFeed> progress_ = std::make_unique<ProgressFeed>();
};

}  // namespace ui
