#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <semaphore>
#include <shared_mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "db/ChangeHub.h"
#include "db/Functions.h"
#include "db/OrderedReads.h"
#include "progress/KeyLocks.h"
#include "progress/RankBuckets.h"
#include "progress/ScoreRules.h"
#include "progress/ScoreTable.h"
#include "rules/RuleSet.h"
#include "store/Store.h"

namespace server::progress {

// "meta/leaderboard/reset": the Unix seconds of the next season's start.
inline constexpr const char* kResetPath = "meta/leaderboard/reset";

// The database's callable functions.
inline constexpr std::array<const char*, 8> kFunctionNames = {"UpdateScore",
                                                              "UpdateName",
                                                              "UpdatePlayerStatistics",
                                                              "UpdateAchievements",
                                                              "UpdateAvatar",
                                                              "UpdateBadge",
                                                              "Wipe",
                                                              "ResetTime"};

// Scores, ranks, statistics, achievements, avatars and badges: the database functions that
// change them, each for the caller alone. A score rises only by the points of a result this
// server recorded and has not scored yet.
class Progress : public db::OrderedReads {
  public:
    using Clock = std::function<store::UnixMs()>;
    Progress(store::Store& store, db::ChangeHub& hub, ScoreRules rules, Clock clock);

    // Reads the score table and the buckets from the store (again).
    void Load();
    // Another server sharing the store wrote the path: the scores and buckets follow.
    void Heard(const std::string& path);
    // Registers the functions; they refer to this object until Unregister.
    void Register(db::Functions& functions);
    static void Unregister(db::Functions& functions);

    std::optional<std::string> Read(const std::string& path, const db::Query& query) override;

  private:
    nlohmann::json UpdateScore(const std::string& id, const nlohmann::json& data);
    nlohmann::json UpdateName(const std::string& id, const nlohmann::json& data);
    nlohmann::json UpdateStatistics(const std::string& id, const nlohmann::json& data);
    nlohmann::json UpdateAchievements(const std::string& id, const nlohmann::json& data);
    nlohmann::json UpdateAvatar(const std::string& id, const nlohmann::json& data);
    nlohmann::json UpdateBadge(const std::string& id, const nlohmann::json& data);

    // Builds the writes under the lock and commits them, then tells the streams. Built once
    // more when a season started meanwhile; none from build refuses the call.
    void Apply(const std::function<std::optional<store::TreeCommit>()>& build);
    // Queues the commit and waits until it is on disk, committing the queue itself when no
    // other call is committing. Returns with the lock released.
    store::CommitResult CommitLocked(store::TreeCommit commit,
                                     std::unique_lock<std::shared_mutex>& lock);
    void CommitQueued(std::unique_lock<std::shared_mutex>& lock);
    // The player's recorded results not scored yet.
    struct Recorded {
        std::vector<store::Outcome> outcomes;
        std::vector<store::Ticket> tickets;
    };
    // The score written for an unscored result worth the difference; none without one.
    std::optional<store::TreeCommit> ScoreLocked(const std::string& id, std::int64_t total,
                                                 rules::RuleSet ruleSet, const Recorded& recorded,
                                                 const std::string& name);
    // The id of a result worth the points, empty when there is none.
    std::string UnscoredResult(const std::string& id, rules::RuleSet ruleSet, std::int64_t points,
                               const Recorded& recorded);
    std::string AccountName(const std::string& id);
    // Sets one member of both the score and the statistics record.
    nlohmann::json SetSelection(const std::string& id, const char* name,
                                const nlohmann::json& value);
    // The caller's score record, a default one when there is none, a missing name filled in.
    nlohmann::json ScoreRecordLocked(const std::string& id, const std::string& accountName);
    // The default statistics record when the player has none yet.
    std::vector<std::pair<std::string, nlohmann::json>> DefaultStatistics(const std::string& id);
    void LoadLocked();
    RankBuckets& Buckets(rules::RuleSet ruleSet);

    store::Store& store_;
    db::ChangeHub& hub_;
    ScoreRules rules_;
    Clock clock_;
    std::shared_mutex mutex_;  // exclusive for every change, shared for reads
    ScoreTable table_;
    RankBuckets english_, brazilian_;
    nlohmann::json resetSeen_;
    std::unordered_set<std::string> withStatistics_;  // players known to have the record

    // A call waiting for its commit.
    struct Waiting {
        store::TreeCommit commit;
        std::atomic<bool> done = false;
        store::CommitResult result = store::CommitResult::Ok;
        std::exception_ptr error;
        std::counting_semaphore<> wake{0};  // done, or the next batch is this call's to commit
        void Finish() {
            done = true;
            wake.release();
        }
    };
    std::vector<Waiting*> queue_;
    bool committing_ = false;
    std::condition_variable_any committed_;
    KeyLocks players_;  // a player's score calls one at a time
};

}  // namespace server::progress
