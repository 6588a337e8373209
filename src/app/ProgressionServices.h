#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/Event.h"
#include "engine/scene/Ref.h"

namespace backend {
class AccountService;
}
namespace engine {
class SceneObject;
}
namespace progression {
class AchievementService;
class GameService;
class PlayerAccount;
class TimeTrackingService;
class AvatarService;
class BadgesService;
class MatchHistoryService;
class ScoreService;
class ScoreTable;
class SeasonClock;
class StatsService;
}  // namespace progression
namespace session {
struct SessionServices;
}

namespace app {

// Scores, ranks and the other progression services of a run with a backend: they follow the
// account's logins and reach the database once it is ready.
class ProgressionServices {
  public:
    // `later` runs work after some seconds (the command queue's frame clock).
    ProgressionServices(backend::AccountService& account,
                        std::function<void(double, std::function<void()>)> later);
    ~ProgressionServices();  // the screens stop asking first
    ProgressionServices(const ProgressionServices&) = delete;
    ProgressionServices& operator=(const ProgressionServices&) = delete;

    // The match end's reports and the screens' data; the minute counter lives on `object`.
    void Plug(engine::SceneObject& object, session::SessionServices& services);
    progression::ScoreService& Scores() const { return *score_; }

  private:
    void MakeAchievements(std::function<void(double, std::function<void()>)> later);
    void ReportProfileChoices();

    backend::AccountService& account_;
    std::unique_ptr<progression::PlayerAccount> player_;
    std::unique_ptr<progression::ScoreService> score_;
    std::unique_ptr<progression::ScoreTable> table_;
    std::unique_ptr<progression::SeasonClock> season_;
    std::unique_ptr<progression::StatsService> stats_;
    std::unique_ptr<progression::MatchHistoryService> history_;
    std::unique_ptr<progression::AvatarService> avatars_;
    std::unique_ptr<progression::GameService> gameService_;
    std::unique_ptr<progression::AchievementService> achievements_;
    std::unique_ptr<progression::BadgesService> badges_;
    engine::Ref<progression::TimeTrackingService> minutes_;
    std::vector<engine::Subscription> subscriptions_;
};

}  // namespace app
