#pragma once

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "progression/FirebaseConnector.h"
#include "progression/Match.h"
#include "progression/PlayerAccount.h"

namespace progression {

// The last online matches of the logged-in player, stored under "all_matches" › own id: loaded
// after each login (an account switch drops the previous account's list and loads the new
// one), a record appended at the end of every scored online match, the oldest dropped so that
// at most MaxEntries - 1 remain. While a screen follows the list, a change stream keeps it
// current with matches recorded elsewhere (another device of the same account).
class MatchHistoryService {
  public:
    static constexpr const char* DataPath = "all_matches";
    static constexpr int MaxEntries = 10;

    MatchHistoryService(FirebaseConnector& connector, PlayerAccount& account);
    MatchHistoryService(const MatchHistoryService&) = delete;
    MatchHistoryService& operator=(const MatchHistoryService&) = delete;

    // The one load of this account; nothing when it was started already.
    void LoadMatches();
    // The played match gets its time here; an opponent id that is no player id is kept empty.
    void SubmitMatch(Match played);
    // Oldest first.
    std::vector<Match> GetMatches() const { return {lastMatches_.begin(), lastMatches_.end()}; }
    bool Loaded() const { return loaded_; }

    // Keeps the list following the stored history until the subscription ends.
    [[nodiscard]] engine::Subscription Follow();

    engine::Event<bool> OnMatchSubmitted;
    engine::Event<const Match&> OnMatchAdded;
    engine::Event<const Match&> OnMatchRemoved;
    // A load or a streamed change arrived (true also for an empty history).
    engine::Event<bool> OnMatchReceived;

  private:
    void OnLogin(bool ok);
    // Takes over the list when another account logged in.
    void TakeAccount();
    // Whether the own history can be reached (a login, the database, a player id); logs
    // `withoutLogin` when no one is logged in.
    bool ReachesOwnHistory(const char* withoutLogin);
    void LoadArrived(const DatabaseResult& result);
    void Replace(const nlohmann::json& records);
    void Evict();
    void Write(const Match& match);
    void StartStream();
    std::string OwnPath() const { return std::string(DataPath) + "/" + ownerId_; }

    FirebaseConnector& connector_;
    PlayerAccount& account_;
    // The account the list belongs to.
    std::string ownerId_;
    bool loaded_ = false;
    // Answers for an earlier account are dropped.
    int generation_ = 0;
    std::deque<Match> lastMatches_;
    // Added here and not yet known to be stored: kept when a stored copy replaces the list.
    std::set<int64_t> unstored_;
    int followers_ = 0;
    std::unique_ptr<DatabaseListener> stream_;
    engine::Subscription login_;
    engine::Subscription init_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace progression
