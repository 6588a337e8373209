#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "progression/FirebaseConnector.h"
#include "progression/PlayerAccount.h"
#include "progression/PlayerStatistics.h"
#include "session/SessionServices.h"

namespace progression {

// Where the statistics report their analytics events.
struct StatsAnalytics {
    std::function<void(const std::string& name, int difficulty, session::GameSetup setup)> Game;
    std::function<void(const std::string& name)> TimeTracking;
};

// Wins, draws and defeats per opponent kind and the minutes of use and play, per player,
// mirrored to "player_statistics"; the one-off analytics milestones of the first matches.
// The own record is read at each login before anything is uploaded: changes made before it
// arrives wait, so stored lifetime counters are never replaced by the session's.
class StatsService final : public session::StatsService {
  public:
    StatsService(FirebaseConnector& connector, PlayerAccount& account, StatsAnalytics analytics);
    StatsService(const StatsService&) = delete;
    StatsService& operator=(const StatsService&) = delete;

    void AddStatsGame(session::StatsCounter type, int difficulty,
                      session::GameSetup setup) override;
    // Minutes of a match that ended.
    void AddStatsTime(int minutes) override;

    // One minute of use; `inGame` when it was spent in a match.
    void AddTrackedMinute(bool inGame);

    // Reads a player's record into the cache; OnStatisticsRead follows with the id.
    void CacheAndUpdateStatistics(const std::string& playerId);
    std::optional<PlayerStatistics> GetPlayerStatistics(const std::string& playerId) const;
    void Increment(ResultKind kind, StatsColumn column);

    engine::Event<const std::string&, bool> OnStatisticsRead;
    // After every completed upload.
    engine::Event<> OnGetStatisticUpdate;

  private:
    enum class OwnState { Unknown, Reading, Loaded };
    // A change of the own record and the fields it touched.
    using Change = std::function<std::vector<std::string>(PlayerStatistics&)>;
    struct QueuedChange {
        std::string PlayerId;  // empty: made before any login, taken by the first account
        Change Apply;
    };

    void OnLogin(bool ok);
    void ReadOwnRecord();
    void OwnRecordArrived(const std::string& id, const DatabaseResult& result);
    void ChangeOwn(Change change);
    void Upload(const std::string& playerId, const nlohmann::json& fields);
    void CheckMilestones(int difficulty, session::GameSetup setup);
    void Fire(const std::string& name);
    std::optional<StatsColumn> ColumnFor(int difficulty, session::GameSetup setup) const;

    FirebaseConnector& connector_;
    PlayerAccount& account_;
    StatsAnalytics analytics_;
    std::string ownId_;
    OwnState ownState_ = OwnState::Unknown;
    int ownGeneration_ = 0;
    std::deque<QueuedChange> queued_;
    std::map<std::string, PlayerStatistics> cache_;
    std::set<std::string> reads_;
    std::vector<session::StatsCounter> sessionGames_;
    std::set<std::string> fired_;
    float inGameMinutes_ = 0;
    engine::Subscription login_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace progression
