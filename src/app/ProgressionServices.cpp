#include "app/ProgressionServices.h"

#include "backend/AccountService.h"
#include "engine/scene/SceneObject.h"
#include "progression/AvatarService.h"
#include "progression/BadgesService.h"
#include "progression/FirebaseConnector.h"
#include "progression/MatchHistoryService.h"
#include "progression/PlayerAccount.h"
#include "progression/ScoreService.h"
#include "progression/ScoreTable.h"
#include "progression/SeasonClock.h"
#include "progression/StatsService.h"
#include "progression/TimeTrackingService.h"
#include "session/SessionServices.h"
#include "ui/screens/LiveProgressFeed.h"
#include "ui/screens/ScreenFeeds.h"
#include "ui/screens/ScreenParts.h"

namespace app {
namespace {

class BackendPlayer final : public progression::PlayerAccount {
  public:
    explicit BackendPlayer(backend::AccountService& account) : account_(account) {}
    bool IsLoggedIn() const override { return account_.IsLoggedIn(); }
    std::string PlayerId() const override { return account_.GetPlayfabId().value_or(""); }
    std::string DisplayName() const override { return account_.GetDisplayName().value_or(""); }
    engine::Event<bool>& OnLogin() override { return account_.OnLogin; }

  private:
    backend::AccountService& account_;
};

// The match end's score reports, its match history record and the avatars and badges of bots.
class SessionScore final : public session::ScoreService {
  public:
    SessionScore(progression::ScoreService& score, progression::MatchHistoryService& history,
                 progression::AvatarService& avatars, progression::BadgesService& badges)
        : score_(score), history_(history), avatars_(avatars), badges_(badges) {}
    void SetScoreWin() override { score_.SetScoreWin(); }
    void SetScoreDraw() override { score_.SetScoreDraw(); }
    void SetScoreLose() override { score_.SetScoreLose(); }
    void SubmitMatch(const std::string& id, const std::string& name, rules::GameEnd result,
                     settings::ColorSelectionTypes colour) override {
        // The match end comes before the next match can change the rule set.
        history_.SubmitMatch(id, name, result, colour, rules::RulesData::Instance().activeRuleSet);
    }
    void DirectAvatarUpdate(const std::string& id, const std::string& avatar) override {
        avatars_.DirectAvatarUpdate(id, avatar);
    }
    void DirectBadgeUpdate(const std::string& id, int badge) override {
        badges_.DirectBadgeUpdate(id, badge);
    }

  private:
    progression::ScoreService& score_;
    progression::MatchHistoryService& history_;
    progression::AvatarService& avatars_;
    progression::BadgesService& badges_;
};

// The match end's statistics reports.
class SessionStats final : public session::StatsService {
  public:
    explicit SessionStats(progression::StatsService& stats) : stats_(stats) {}
    void AddStatsGame(session::StatsCounter type, int difficulty,
                      session::GameSetup setup) override {
        stats_.AddStatsGame(type, difficulty, setup);
    }
    void AddStatsTime(int minutes) override { stats_.AddStatsTime(minutes); }

  private:
    progression::StatsService& stats_;
};

// The statistics' analytics go the way of every game event: through the session's SDK manager.
progression::StatsAnalytics SdkAnalytics() {
    progression::StatsAnalytics analytics;
    analytics.Game = [](const std::string& name, int difficulty, session::GameSetup setup) {
        if (session::SessionServices* services = ui::Services())
            services->sdk->LogGameEvent(name, difficulty, setup);
    };
    analytics.TimeTracking = [](const std::string& name) {
        if (session::SessionServices* services = ui::Services())
            services->sdk->LogGenericEvent(name);
    };
    return analytics;
}

}  // namespace

ProgressionServices::ProgressionServices(backend::AccountService& account,
                                         std::function<void(double, std::function<void()>)> later)
    : account_(account),
      player_(std::make_unique<BackendPlayer>(account)),
      score_(std::make_unique<progression::ScoreService>(progression::FirebaseConnector::Instance(),
                                                         *player_, std::move(later))),
      table_(std::make_unique<progression::ScoreTable>(progression::FirebaseConnector::Instance(),
                                                       *score_)),
      season_(std::make_unique<progression::SeasonClock>(progression::FirebaseConnector::Instance(),
                                                         *score_)),
      stats_(std::make_unique<progression::StatsService>(progression::FirebaseConnector::Instance(),
                                                         *player_, SdkAnalytics())),
      history_(std::make_unique<progression::MatchHistoryService>(
          progression::FirebaseConnector::Instance(), *player_)),
      avatars_(std::make_unique<progression::AvatarService>(
          progression::FirebaseConnector::Instance(), *player_, progression::LoadPlayerAvatars())),
      // Badges beyond the first tier wait for the achievements.
      badges_(std::make_unique<progression::BadgesService>(
          progression::FirebaseConnector::Instance(), *player_, progression::LoadPlayerBadges(),
          nullptr)) {
    account_.SetNameReporter(
        [this](const std::string& id, const std::string& name) { score_->SetName(name, id); });
}

ProgressionServices::~ProgressionServices() {
    subscriptions_.clear();
    ui::ScreenFeeds::Instance().SetProgress(nullptr);
    ui::ScreenFeeds::Instance().SetLeaderboard({});
    ui::ScreenFeeds::Instance().SetProfiles({});
    ui::ScreenFeeds::Instance().SetHistory({});
    account_.SetNameReporter({});
}

void ProgressionServices::Plug(engine::SceneObject& object, session::SessionServices& services) {
    services.score = std::make_unique<SessionScore>(*score_, *history_, *avatars_, *badges_);
    services.stats = std::make_unique<SessionStats>(*stats_);
    auto& minutes = object.AddComponent<progression::TimeTrackingService>();
    minutes.Connect(account_.OnLogin);
    subscriptions_.push_back(minutes.trackingDelayPassedForInAppTime.Subscribe(
        [this] { stats_->AddTrackedMinute(false); }));
    subscriptions_.push_back(minutes.trackingDelayPassedForInGameTime.Subscribe(
        [this] { stats_->AddTrackedMinute(true); }));
    ui::ScreenFeeds::Instance().SetProgress(
        std::make_unique<ui::LiveProgressFeed>(*score_, avatars_.get()));
    ui::ScreenFeeds::Instance().SetProfiles(
        {avatars_.get(), badges_.get(), [player = player_.get()] { return player->PlayerId(); }});
    ui::ScreenFeeds::Instance().SetHistory({history_.get(), stats_.get(), score_.get()});
    ui::ScreenFeeds::Instance().SetLeaderboard({score_.get(), table_.get(), season_.get()});
}

}  // namespace app
