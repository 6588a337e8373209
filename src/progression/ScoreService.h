#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Event.h"
#include "progression/FirebaseConnector.h"
#include "progression/PlayerAccount.h"
#include "progression/PlayerScore.h"
#include "progression/ScoreBuckets.h"
#include "rules/RuleSet.h"

namespace progression {

// A rank asked for: which score in which rule set. OnRankReceived carries it, so a listener
// takes only the answer it waits for.
struct RankRequest {
    int64_t Score = -1;
    rules::RuleSet RuleSet = rules::RuleSet::Brazilian;
    auto operator<=>(const RankRequest&) const = default;
};

// The running totals per rule set: adds the points of scored matches, reads the own and other
// players' records, computes ranks from the server's score buckets. Every answer reaches the
// listeners on the main thread, with the player id or rank request it belongs to.
class ScoreService {
  public:
    // Runs work after that many seconds on the main thread.
    using Later = std::function<void(double seconds, std::function<void()> work)>;
    static constexpr int kScoreAttempts = 4;
    static constexpr double kScoreRetrySeconds = 2.0;

    // With `later`, points the server refuses are sent again a few times: the match end can
    // reach the game before the server has recorded the result.
    ScoreService(FirebaseConnector& connector, PlayerAccount& account, Later later = {});
    ScoreService(const ScoreService&) = delete;
    ScoreService& operator=(const ScoreService&) = delete;

    // The configured points of a result for the rule set active now (a defeat usually adds
    // nothing).
    void SetScoreWin();
    void SetScoreDraw();
    void SetScoreLose();
    // Points for `ruleSet`, added to the stored total once the own record has been read.
    void AddScore(int64_t value, rules::RuleSet ruleSet);
    // Stores `score` as the own total of `ruleSet`.
    void SetScore(int64_t score, rules::RuleSet ruleSet);

    void UpdatePlayerScore();
    void GetScoreForPlayerId(const std::string& playFabId);
    // The display name of the own record, after a rename.
    void SetName(const std::string& newName, const std::string& playFabId);

    // -1 without a record or score.
    int64_t GetPlayerScore(rules::RuleSet ruleSet) const;
    int64_t GetEnemyScore(const std::string& playFabId, rules::RuleSet ruleSet) const;
    // Another player's record as last read; null before it arrived.
    const PlayerScore* GetEnemyRecord(const std::string& playFabId) const;
    const std::optional<PlayerScore>& GetPlayerUserScore() const { return playerScore_; }
    bool HasPendingPoints() const { return !pending_.empty(); }

    void UpdateMeta();
    bool HasMeta() const { return buckets_.size() == 2; }
    const std::vector<ScoreBucket>* GetBucketForRuleSet(rules::RuleSet ruleSet) const;
    // The rank, -1 when unknown, 0 while pending: OnRankReceived follows with the request.
    int64_t GetRank(int64_t score, rules::RuleSet ruleSet);

    engine::Event<const std::string&, bool> OnScoreSubmitted;
    engine::Event<const std::string&, bool> OnPlayerScoreUpdate;
    engine::Event<const std::string&, bool> OnEnemyScoreUpdate;
    engine::Event<rules::RuleSet, bool> OnMetaUpdate;
    engine::Event<const RankRequest&, bool, int64_t> OnRankReceived;

  private:
    // Points of one result, for the account and rule set it was played under.
    struct PendingPoints {
        std::string PlayerId;
        rules::RuleSet RuleSet;
        int64_t Points;
        int Attempts = 0;
    };
    using BucketKey = std::pair<rules::RuleSet, int>;

    void OnLoginChanged(bool ok);
    void OwnRecordArrived(const std::string& id, const DatabaseResult& result);
    void SubmitNextPending();
    void ScoreSubmitted(const std::string& id, int64_t score, rules::RuleSet ruleSet,
                        const FunctionResult& result);
    void EnemyRecordArrived(const std::string& id, const DatabaseResult& result);
    void MetaArrived(rules::RuleSet ruleSet, const DatabaseResult& result);
    void LoadDistribution(const BucketKey& key);
    void DistributionArrived(const BucketKey& key, const DatabaseResult& result);

    FirebaseConnector& connector_;
    PlayerAccount& account_;
    Later later_;
    std::optional<PlayerScore> playerScore_;
    // The account the own record, the reads and the pending points belong to.
    std::string ownerId_;
    int ownReadGeneration_ = 0;
    bool isPlayerUpdateRunning_ = false;
    bool registerPlayerScoreOnLogin_ = false;
    bool isSubmitting_ = false;
    std::deque<PendingPoints> pending_;
    std::map<std::string, PlayerScore> enemyScores_;
    std::set<std::string> enemyReads_;
    std::map<rules::RuleSet, std::vector<ScoreBucket>> buckets_;
    int metaReadsRunning_ = 0;
    std::map<BucketKey, ScoreDistribution> distributions_;
    // Ranks waiting for a bucket's distribution, with the rank the bucket list gave.
    std::map<BucketKey, std::vector<std::pair<RankRequest, int64_t>>> waitingRanks_;
    engine::Subscription loginSubscription_;
    // Answers that arrive after the service is gone are dropped.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace progression
