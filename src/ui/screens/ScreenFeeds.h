#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/Event.h"
#include "engine/Singleton.h"
#include "rules/RuleSet.h"
#include "ui/board/VersionGate.h"

namespace progression {
class ScoreService;
class ScoreTable;
class SeasonClock;
class AvatarService;
class BadgesService;
class MatchHistoryService;
class StatsService;
}  // namespace progression

namespace ui {

// Data the screens show that services of their own provide (backend reachability, the version
// gate, scores and ranks, avatars and badges). The screens read it through these interfaces;
// until a service plugs itself in, the offline stand-ins answer.

// The backend's reachability with the login, and the version gate. The stand-in is offline
// and lets every version through, so no update notice shows without a backend.
class OnlineFeed : public VersionGate {
  public:
    // Logged in and the backend answers.
    virtual bool Online() const { return false; }
    // Asks the backend again; onlineChanged tells when the answer changes Online().
    virtual void CheckReachability() {}

    bool IsInitialized() const override { return true; }
    bool IsValidForMultiplayer() const override { return true; }
    engine::Event<bool>& OnMultiplayerValidation() override { return validation_; }

    engine::Event<bool> onlineChanged;

  private:
    engine::Event<bool> validation_;
};

class ProgressFeed {
  public:
    static constexpr int kNoValue = -1;
    virtual ~ProgressFeed() = default;
    // The own score and rank in a rule set; kNoValue while unknown.
    virtual int PlayerScore(rules::RuleSet /*ruleSet*/) const { return kNoValue; }
    virtual int PlayerRank(rules::RuleSet /*ruleSet*/) const { return kNoValue; }
    // In the active rule set.
    int PlayerScore() const { return PlayerScore(rules::RulesData::Instance().activeRuleSet); }
    int PlayerRank() const { return PlayerRank(rules::RulesData::Instance().activeRuleSet); }
    // Another player's score and rank in a rule set; kNoValue while unknown.
    virtual int OpponentScore(const std::string& /*playFabId*/, rules::RuleSet /*ruleSet*/) const {
        return kNoValue;
    }
    virtual int OpponentRank(const std::string& /*playFabId*/, rules::RuleSet /*ruleSet*/) const {
        return kNoValue;
    }
    // In the active rule set.
    int OpponentScore(const std::string& playFabId) const {
        return OpponentScore(playFabId, rules::RulesData::Instance().activeRuleSet);
    }
    int OpponentRank(const std::string& playFabId) const {
        return OpponentRank(playFabId, rules::RulesData::Instance().activeRuleSet);
    }
    // Asks for the own values again, and for the opponent's when an id is given; `changed`
    // follows the answers.
    virtual void Refresh(const std::string& /*opponentId*/) {}
    // The own avatar is still the one every new player gets.
    virtual bool AvatarIsDefault() const { return false; }
    virtual void PickRandomAvatar() {}
    // An achievement has unlocked a badge.
    virtual bool BadgeUnlocked() const { return false; }

    engine::Event<> changed;
};

// The score services the leaderboard screen pages through; all null in a run without a backend.
struct LeaderboardSources {
    progression::ScoreService* scores = nullptr;
    progression::ScoreTable* table = nullptr;
    progression::SeasonClock* season = nullptr;
    explicit operator bool() const { return scores && table && season; }
};

// Every player's avatar and badge, and who the own player is; null without a backend.
struct ProfileSources {
    progression::AvatarService* avatars = nullptr;
    progression::BadgesService* badges = nullptr;
    std::function<std::string()> ownId;
    explicit operator bool() const { return avatars && badges && ownId; }
};

// The match history and what the profile screens show of a player; null without a backend.
struct HistorySources {
    progression::MatchHistoryService* history = nullptr;
    progression::StatsService* stats = nullptr;
    progression::ScoreService* scores = nullptr;
    explicit operator bool() const { return history && stats && scores; }
};

class ScreenFeeds : public engine::CSingleton<ScreenFeeds> {
  public:
    const ProfileSources& Profiles() const { return profiles_; }
    void SetProfiles(ProfileSources sources) { profiles_ = std::move(sources); }
    const HistorySources& History() const { return history_; }
    void SetHistory(HistorySources sources) { history_ = sources; }
    const LeaderboardSources& Leaderboard() const { return leaderboard_; }
    void SetLeaderboard(LeaderboardSources sources) { leaderboard_ = sources; }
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
    LeaderboardSources leaderboard_;
    ProfileSources profiles_;
    HistorySources history_;
};

}  // namespace ui
