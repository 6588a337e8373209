#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "db/ChangeHub.h"
#include "db/Functions.h"
#include "db/OrderedReads.h"
#include "progress/RankBuckets.h"
#include "progress/ScoreRules.h"
#include "progress/ScoreTable.h"
#include "rules/RuleSet.h"
#include "store/RequestClaim.h"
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
//
// One thread of its own builds the calls' writes and commits them in batches: a call holds no
// thread while it waits for the disk, one sync covers every call that came meanwhile, and each
// call is answered once its batch is on disk.
class Progress : public db::OrderedReads {
  public:
    using Clock = std::function<store::UnixMs()>;
    Progress(store::Store& store, db::ChangeHub& hub, ScoreRules rules, Clock clock);
    ~Progress() override;

    // Reads the score table and the buckets from the store (again).
    void Load();
    // Another server sharing the store wrote the path: the scores and buckets follow.
    void Heard(const std::string& path);
    // Registers the functions; they refer to this object until Unregister.
    void Register(db::Functions& functions);
    static void Unregister(db::Functions& functions);
    // Answers the calls taken and refuses later ones as unavailable.
    void Stop();

    std::optional<std::string> Read(const std::string& path, const db::Query& query) override;

  private:
    using Done = db::Functions::Done;
    using Json = nlohmann::json;
    void UpdateScore(const std::string& id, const Json& data, Done done);
    void UpdateName(const std::string& id, const Json& data, Done done);
    void UpdateStatistics(const std::string& id, const Json& data, Done done);
    void UpdateAchievements(const std::string& id, const Json& data, Done done);
    void UpdateAvatar(const std::string& id, const Json& data, Done done);
    void UpdateBadge(const std::string& id, const Json& data, Done done);

    // A call taken: what it reads from the store first (on the caller's thread, without the
    // lock), then its writes, built under the exclusive lock from the tables as they stand (none
    // refuses the call).
    struct Call {
        std::function<void()> fetch;
        std::function<std::optional<store::TreeCommit>()> build;
        Done done;
        store::RequestClaim* claim = nullptr;  // of a blocking caller's request
        std::optional<std::uint64_t> fetched;  // the batches committed when it read
    };
    void Take(Call call);
    void Run();
    // Builds every call of the batch on the ones before and commits them together; after a
    // failed batch each call is built and committed alone.
    void CommitBatch(std::vector<Call>& calls);
    void CommitAlone(Call& call);
    // Builds the call's commit; rethrows its refusal.
    store::TreeCommit Build(Call& call);
    // The batch's results are scored, or not.
    void Scored(bool committed);
    // Whether the batch being built scores the player already.
    bool ScoringInBatch(const std::string& id) const;
    // None for durable: returns once the commit is on disk.
    store::CommitResult CommitLocked(std::vector<store::TreeCommit>& commits,
                                     std::vector<store::RequestClaim*> claims,
                                     std::function<void(bool synced)> durable);
    // A batch committed: its calls, the refusals among them and its commits.
    struct Batch {
        std::vector<Call> calls;
        std::vector<std::exception_ptr> refusals;
        std::vector<store::TreeCommit> commits;
    };
    // Answers every call of the batch once its commit is on disk (or could not be).
    void Answer(Batch& batch, bool synced);
    void Syncing(int change);
    void Tell(const std::vector<store::TreeCommit>& commits);
    void Reload();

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
    void SetSelection(const std::string& id, const char* name, const Json& value, Done done);
    // Writes members of the caller's score record, with defaults for those it lacks (a missing
    // name from the account); the table follows.
    void ScoreMembersLocked(store::TreeCommit& commit, const std::string& id,
                            std::vector<std::pair<const char*, Json>> members,
                            const std::string& accountName);
    // The defaults of the statistics record's members, the first time this server writes it.
    void StatisticsDefaultsLocked(store::TreeCommit& commit, const std::string& id);
    void LoadLocked();
    RankBuckets& Buckets(rules::RuleSet ruleSet);

    store::Store& store_;
    db::ChangeHub& hub_;
    ScoreRules rules_;
    Clock clock_;
    std::shared_mutex mutex_;  // exclusive for every change, shared for reads
    ScoreTable table_;
    RankBuckets english_, brazilian_;
    Json resetSeen_;
    std::unordered_set<std::string> withStatistics_;  // players whose record has its defaults
    // The results ("<player>/<result>") scored by the batch being built and by the last few:
    // a call that read before they were committed still sees them unscored.
    std::unordered_set<std::string> taken_;
    std::vector<std::string> building_;
    std::deque<std::vector<std::string>> takenBy_;  // by batch, oldest first
    std::atomic<std::uint64_t> batches_ = 0;        // committed

    std::mutex cycle_;  // held by the committing thread for a batch, and by loads
    std::mutex queueMutex_;
    std::condition_variable queued_;
    std::vector<Call> queue_;
    bool stopped_ = false;
    int syncing_ = 0;  // batches committed whose answers wait for the disk
    std::condition_variable synced_;
    std::thread committer_;  // last: starts once the rest is ready
};

}  // namespace server::progress
