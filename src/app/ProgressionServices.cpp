/*
 * Builds the progression services for a run with a backend and connects them to the account, the
 * session and the screens. The constructor creates them in dependency order around one player view
 * of the account, then links achievements, badges and profile analytics by callbacks. Plug
 * afterwards gives the session its match-end adapters, starts the minute counter and hands the
 * screens their feeds. Session and screens work on references and raw pointers to services owned
 * here, so the destructor withdraws the feeds before any service goes.
 */
#include "app/ProgressionServices.h"

#include "app/TitleGameService.h"
#include "backend/AccountService.h"
#include "backend/PlayFabService.h"
#include "backend/StorageCommands.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/scene/SceneObject.h"
#include "progression/AchievementService.h"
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
#include "settings/PlayerPrefKeys.h"
#include "settings/Storage.h"
#include "ui/screens/BadgeUnlockNotice.h"
#include "ui/screens/LiveProgressFeed.h"
#include "ui/screens/ScreenFeeds.h"
#include "ui/screens/ScreenParts.h"

namespace app {
namespace {

// Lets the progression services see the backend account as a player. It keeps no copy of the login
// state, so a login or name change shows at the next call.
class BackendPlayer final : public progression::PlayerAccount {
  public:
    explicit BackendPlayer(backend::AccountService& account) : account_(account) {}
    bool IsLoggedIn() const override { return account_.IsLoggedIn(); }
    // A missing id or name becomes an empty string, so callers have to treat empty as not known.
    std::string PlayerId() const override { return account_.GetPlayfabId().value_or(""); }
    std::string DisplayName() const override { return account_.GetDisplayName().value_or(""); }
    engine::Event<bool>& OnLogin() override { return account_.OnLogin; }

  private:
    backend::AccountService& account_;
};

// The match end's score reports, its match history record and the avatars and badges of bots.
class SessionScore final : public session::ScoreService {
  public:
    // Holds references only: the four services must outlive this adapter, although the session
    // owns it.
    SessionScore(progression::ScoreService& score, progression::MatchHistoryService& history,
                 progression::AvatarService& avatars, progression::BadgesService& badges)
        : score_(score), history_(history), avatars_(avatars), badges_(badges) {}
    void SetScoreWin() override { score_.SetScoreWin(); }
    void SetScoreDraw() override { score_.SetScoreDraw(); }
    void SetScoreLose() override { score_.SetScoreLose(); }
    void SubmitMatch(const session::PlayedMatch& played) override {
        // Translates the session's record field by field into the history's own type; the rule set
        // is the one value that comes from global state instead of the played match.
        progression::Match match;
        match.OpponentId = played.opponentId;
        match.Opponent = played.opponentName;
        match.Result = played.result;
        match.Color = played.colour;
        // The match end comes before the next match can change the rule set.
        match.RuleSet = rules::RulesData::Instance().activeRuleSet;
        match.MatchId = played.matchKey;
        history_.SubmitMatch(std::move(match));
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
    // Both callbacks look the session services up at call time, since the statistics are created
    // before the session is plugged in here. An event raised while there are no services is
    // dropped, not kept for later.
    progression::StatsAnalytics analytics;
    analytics.Game = [](const std::string& name, int difficulty, session::GameSetup setup) {
        if (session::SessionServices* services = ui::Services())
            services->sdk->LogGameEvent(name, difficulty, setup);
    };
    analytics.TimeTracking = [](const std::string& name) {
        if (session::SessionServices* services = ui::Services())
            services->sdk->LogTimeTracking(name);
    };
    return analytics;
}

// The profile analytics events of the avatars and badges that become known.
void ProfileEvent(const std::string& name, const std::string& suffix) {
    // Without session services the event is dropped, as with the statistics' events.
    if (session::SessionServices* services = ui::Services())
        services->sdk->LogProfileEvent(name, suffix);
}

// The storage object "GeneralPlayFabStorage" through the command queue; only final failures
// are answered.
progression::AchievementStorage BackendStorage() {
    progression::AchievementStorage storage;
    // The caller's done is copied into both the success and the error callback, so whichever ends
    // the request can answer it.
    storage.load = [](progression::AchievementStorage::Loaded done) {
        auto get = std::make_shared<backend::GetStorage>(
            [done](backend::AchievementStorageObject object) { done(std::move(object)); });
        // With retry set the failure is not final and done stays unanswered. Otherwise the error
        // is logged and nullopt tells the caller that loading failed, which differs from a loaded
        // object that is empty.
        get->UserErrorCallback = [done](const backend::PlayFabError& error, bool retry) {
            if (!retry) {
                engine::Log::Error(error.ErrorMessage);
                done(std::nullopt);
            }
        };
        // The callbacks are set before the request is queued, so they are in place whenever the
        // answer comes.
        backend::PlayFabService::Instance().Request(get);
    };
    storage.store = [](const backend::AchievementStorageObject& object,
                       std::function<void(bool)> done) {
        // The command is built from the object at once, while done is kept by the callbacks and
        // answers true on success or false on the final failure.
        auto set = std::make_shared<backend::SetStorage>(object);
        set->UserSuccess = [done](const backend::PlayFabCommand::Result&) { done(true); };
        set->UserErrorCallback = [done](const backend::PlayFabError& error, bool retry) {
            if (!retry) {
                engine::Log::Error(error.ErrorMessage);
                done(false);
            }
        };
        backend::PlayFabService::Instance().Request(set);
    };
    return storage;
}

// The difficulty of a win: the stored preference, easy when it matches none.
progression::MatchDifficulty StoredDifficulty() {
    const settings::Storage& storage = settings::Storage::Instance();
    // The easy value doubles as the default, so a player who never chose a difficulty counts as
    // easy.
    const int stored = engine::PreferenceStore::Get().GetInt(settings::SessionPrefKeys::DIFFICULTY,
                                                             storage.DifficultyEasy());
    // The numbers come from Storage and are compared at run time, which is why this is a chain of
    // ifs and not a switch.
    if (stored == storage.DifficultyHard())
        return progression::MatchDifficulty::Hard;
    if (stored == storage.DifficultyNormal())
        return progression::MatchDifficulty::Normal;
    return progression::MatchDifficulty::Easy;
}

}  // namespace

// Members are initialised in the header's declaration order, not in the order of this list.
// player_ has to come before the services that take it, and score_ before table_ and season_,
// which refer to it; moving a declaration in the header can break this. The achievements and
// badges depend on each other and are therefore made in the body.
ProgressionServices::ProgressionServices(backend::AccountService& account,
                                         std::function<void(double, std::function<void()>)> later)
    : account_(account),
      player_(std::make_unique<BackendPlayer>(account)),
      score_(std::make_unique<progression::ScoreService>(progression::FirebaseConnector::Instance(),
                                                         *player_, later)),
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
      gameService_(std::make_unique<TitleGameService>()) {
    // Must come before the badges, whose callback captures the raw achievements pointer by value;
    // made later, that pointer would be null. In the header badges_ is declared after
    // achievements_, so it is also destroyed first.
    MakeAchievements(later);
    // Badges beyond the first tier are unlocked by the achievements.
    badges_ = std::make_unique<progression::BadgesService>(
        progression::FirebaseConnector::Instance(), *player_, progression::LoadPlayerBadges(),
        [achievements = achievements_.get()](const std::string& name) {
            return achievements->AchievementAchieved(name);
        });
    // Subscribed only once badges_ exists, because the notice reads its definitions.
    subscriptions_.push_back(
        achievements_->OnSpecificAchievementAchieved.Subscribe([this](const std::string& name) {
            ui::ShowBadgeUnlockNotice(badges_->Definitions(), name);
        }));
    // The reporter receives the id first and the name second, while SetName takes the name first.
    // Both are strings, so a swap would still compile.
    account_.SetNameReporter(
        [this](const std::string& id, const std::string& name) { score_->SetName(name, id); });
    ReportProfileChoices();
}

// Subscribes to the avatar and badge updates and turns them into analytics events. The update
// carries only the player's id, so the chosen avatar or badge is read back from its service. A
// badge with selectionId 3, for example, is logged with the name "profile_badge_" and the suffix
// "3".
void ProgressionServices::ReportProfileChoices() {
    subscriptions_.push_back(
        avatars_->OnPlayerAvatarUpdated().Subscribe([this](const std::string& id) {
            ProfileEvent("profile_avatar_", avatars_->GetPlayerAvatar(id).GetOrigin());
        }));
    subscriptions_.push_back(
        badges_->OnPlayerBadgeUpdated().Subscribe([this](const std::string& id) {
            ProfileEvent("profile_badge_", std::to_string(badges_->GetPlayerBadge(id).selectionId));
        }));
}

// Collects what the achievements need to ask or use, then builds the service. The facts are
// functions, not values, so they are evaluated when an achievement is checked and follow later
// changes of settings or play time.
void ProgressionServices::MakeAchievements(
    std::function<void(double, std::function<void()>)> later) {
    progression::AchievementFacts facts;
    facts.difficulty = StoredDifficulty;
    facts.playingBlack = [] {
        return settings::Storage::GetColorSelectionCurrent() ==
               settings::ColorSelectionTypes::Black;
    };
    facts.soundOn = [] { return ui::SoundOn(); };
    // The minute counter is made only in Plug, and it belongs to a scene object. While the handle
    // gives nothing, the session counts as 0 minutes long.
    facts.sessionMinutes = [this] {
        const progression::TimeTrackingService* minutes = minutes_.Get();
        return minutes ? minutes->TrackedTimeInApp() : 0;
    };
    // badges_ is still null while the achievements are being built, so the test makes an early
    // question answer false. Later a name unlocks a badge exactly when the definitions list it.
    facts.unlocksBadge = [this](const std::string& name) {
        return badges_ && badges_->Definitions().ByAchievementName(name).has_value();
    };
    // The braces bind the references the ports need from the start; the remaining ports are
    // assigned below, before everything is moved into the service.
    progression::AchievementPorts ports{*gameService_, progression::FirebaseConnector::Instance(),
                                        *player_};
    ports.storage = BackendStorage();
    ports.facts = std::move(facts);
    ports.later = std::move(later);
    // A pointer to the account's own event, so the account must outlive the achievements.
    ports.nameChanged = &account_.OnNameChanged;
    achievements_ = std::make_unique<progression::AchievementService>(
        std::move(ports), progression::LoadAchievementDefinitions());
}

// The subscriptions end first, since their callbacks use this object's members. The screens' feeds
// are then emptied while the services they point to still exist; only after this body are the
// members destroyed.
ProgressionServices::~ProgressionServices() {
    subscriptions_.clear();
    ui::ScreenFeeds::Instance().SetProgress(nullptr);
    ui::ScreenFeeds::Instance().SetLeaderboard({});
    ui::ScreenFeeds::Instance().SetAchievements(nullptr);
    ui::ScreenFeeds::Instance().SetProfiles({});
    ui::ScreenFeeds::Instance().SetHistory({});
    // The reporter captures this object, and the account lives on beyond it, so it must be taken
    // back.
    account_.SetNameReporter({});
}

// Connects the finished services to a session. The score and stats adapters become the session's
// property but refer to services owned here, so the session must not use them after this object is
// gone.
void ProgressionServices::Plug(engine::SceneObject& object, session::SessionServices& services) {
    services.score = std::make_unique<SessionScore>(*score_, *history_, *avatars_, *badges_);
    services.stats = std::make_unique<SessionStats>(*stats_);
    auto& minutes = object.AddComponent<progression::TimeTrackingService>();
    // The component belongs to the scene object. A handle is kept instead of a pointer, and its
    // result is tested before use.
    minutes_ = minutes.Handle<progression::TimeTrackingService>();
    minutes.Connect(account_.OnLogin);
    // The flag tells the two counters apart: false adds a minute in the app, true, as in the next
    // subscription, a minute in a game.
    subscriptions_.push_back(minutes.trackingDelayPassedForInAppTime.Subscribe(
        [this] { stats_->AddTrackedMinute(false); }));
    subscriptions_.push_back(minutes.trackingDelayPassedForInGameTime.Subscribe(
        [this] { stats_->AddTrackedMinute(true); }));
    auto progress = std::make_unique<ui::LiveProgressFeed>(*score_, avatars_.get());
    // The feed is set up fully before its ownership passes to ScreenFeeds.
    progress->WatchBadges(*achievements_);
    ui::ScreenFeeds::Instance().SetProgress(std::move(progress));
    // The other feeds get plain pointers, which the destructor clears again. The player's id is
    // passed as a function, so a later login is seen without setting the feed anew.
    ui::ScreenFeeds::Instance().SetProfiles(
        {avatars_.get(), badges_.get(), [player = player_.get()] { return player->PlayerId(); }});
    ui::ScreenFeeds::Instance().SetHistory({history_.get(), stats_.get(), score_.get()});
    ui::ScreenFeeds::Instance().SetLeaderboard({score_.get(), table_.get(), season_.get()});
    ui::ScreenFeeds::Instance().SetAchievements(achievements_.get());
}

}  // namespace app
