/*
 * Keeps the player's score totals in step with the Firebase database and answers rank questions.
 * Points of a match are queued in pending_, the own record is read, and the front entry goes up as
 * a new total; the answer to that call removes the entry and starts the next one. Ranks need a
 * bucket list from UpdateMeta first; the distribution of a single bucket is then read on demand
 * and cached until that list is replaced. Database answers pass through Guard, and results go out
 * as events.
 */
#include "progression/ScoreService.h"

#include "engine/Log.h"
#include "progression/TimeHelper.h"
#include "settings/Storage.h"

namespace progression {
namespace {

constexpr const char* kScores = "all_scores/";

const char* RankFolder(rules::RuleSet ruleSet) {
    return ruleSet == rules::RuleSet::English ? "ranks/en/" : "ranks/br/";
}

// Runs `work` only while the owner of `alive` still exists.
template <typename Work>
auto Guard(const std::shared_ptr<int>& alive, Work work) {
    // Holds the token weakly, so a callback still waiting in the database does not keep it alive:
    // once the service and its alive_ member are gone, lock() fails and the captured `this` is not
    // touched.
    return [weak = std::weak_ptr<int>(alive), work = std::move(work)](auto result) {
        if (weak.lock())
            work(std::move(result));
    };
}

std::string FailureText(const DatabaseResult& result) {
    return result.Error.empty() ? "Uncompleted task end" : result.Error;
}

}  // namespace

ScoreService::ScoreService(FirebaseConnector& connector, PlayerAccount& account, Later later)
    : connector_(connector), account_(account), later_(std::move(later)) {
    loginSubscription_ = account_.OnLogin().Subscribe([this](bool ok) { OnLoginChanged(ok); });
}

void ScoreService::OnLoginChanged(bool ok) {
    if (!ok)
        return;
    const std::string id = account_.PlayerId();
    // ownerId_ starts empty, so the first login takes this branch as well. Logging in again with
    // the same account keeps the cached record.
    if (id != ownerId_) {
        // Another account: nothing of the previous one may be shown or added to this one.
        playerScore_.reset();
        ownerId_ = id;
        // The new generation makes the answer of a read still under way be ignored. That answer
        // then returns without clearing isPlayerUpdateRunning_, so the flag has to be cleared
        // here, or no further own read would start.
        ++ownReadGeneration_;
        isPlayerUpdateRunning_ = false;
        registerPlayerScoreOnLogin_ = true;
    }
    // Reads again only when there is a reason: a new account, a read that was refused while logged
    // out, or points still waiting. Points queued by a previous account are sorted out later, in
    // SubmitNextPending.
    if (registerPlayerScoreOnLogin_ || !pending_.empty()) {
        registerPlayerScoreOnLogin_ = false;
        UpdatePlayerScore();
    }
}

void ScoreService::SetScoreWin() {
    AddScore(settings::Storage::Instance().ScoreForWin(),
             rules::RulesData::Instance().activeRuleSet);
}

void ScoreService::SetScoreDraw() {
    AddScore(settings::Storage::Instance().ScoreForDraw(),
             rules::RulesData::Instance().activeRuleSet);
}

void ScoreService::SetScoreLose() {
    AddScore(settings::Storage::Instance().ScoreForDefeat(),
             rules::RulesData::Instance().activeRuleSet);
}

void ScoreService::AddScore(int64_t value, rules::RuleSet ruleSet) {
    const std::string id = account_.PlayerId();
    // Results worth nothing end here with a false event and are not queued; only lost positive
    // points deserve the warning.
    if (value <= 0 || !account_.IsLoggedIn()) {
        if (value > 0)
            engine::Log::Warning("You are not loggin");
        OnScoreSubmitted.Raise(id, false);
        return;
    }
    // The id and rule set are stored with the points because the login or the active rule set may
    // have changed by the time they are sent.
    pending_.push_back({id, ruleSet, value});
    // The total is read fresh first, so the points are added to what the server holds.
    UpdatePlayerScore();
}

void ScoreService::SetScore(int64_t score, rules::RuleSet ruleSet) {
    const std::string id = account_.PlayerId();
    // Leaves pending_ alone: when called from SubmitNextPending, the points stay at the front and
    // are tried again after a later read of the own record.
    if (!ReadyToWrite(connector_, account_)) {
        OnScoreSubmitted.Raise(id, false);
        return;
    }
    engine::Log::Info("Send new score " + std::to_string(score) + " to leaderboard");
    const std::string entry = EntryString(score, TimeHelper::GetTimestampMilliseconds());
    const nlohmann::json data = {
        {"ID", id}, {"score", entry}, {"RuleSet", static_cast<int>(ruleSet)}};
    // While this is set, SubmitNextPending does nothing, so a record arriving in the meantime
    // cannot send the front entry a second time.
    isSubmitting_ = true;
    connector_.Database().Call("UpdateScore", data,
                               Guard(alive_, [this, id, score, ruleSet](FunctionResult result) {
                                   ScoreSubmitted(id, score, ruleSet, result);
                               }));
}

// Ends one submission. A refusal that may be temporary keeps the entry and schedules another read;
// success or a final failure removes it, tells the listeners and moves on to the next entry.
void ScoreService::ScoreSubmitted(const std::string& id, int64_t score, rules::RuleSet ruleSet,
                                  const FunctionResult& result) {
    isSubmitting_ = false;
    // The answer carries no reference to the queue, so the front entry is recognised by its
    // account and rule set.
    const bool front =
        !pending_.empty() && pending_.front().PlayerId == id && pending_.front().RuleSet == ruleSet;
    if (!result.Ok) {
        engine::Log::Warning("Uncompleted task end(score submit) " + result.ErrorStatus + " " +
                             result.ErrorMessage);
        // The server may not have recorded the result yet: the points wait and go up again
        // with a fresh total.
        if (front && result.ErrorStatus == "PERMISSION_DENIED" && later_ &&
            ++pending_.front().Attempts < kScoreAttempts) {
            // The timer has its own weak check, since Guard only wraps callbacks that take a
            // result.
            later_(kScoreRetrySeconds, [weak = std::weak_ptr<int>(alive_), this] {
                if (weak.lock())
                    UpdatePlayerScore();
            });
            return;
        }
    } else {
        engine::Log::Info("Score submitting done");
        // The server stores the total with its own time: the entry is known after the next
        // read.
        if (playerScore_ && playerScore_->PlayerID == id)
            playerScore_->SetScore(ruleSet, score, "");
    }
    // Removed before SubmitNextPending, which would otherwise add the same points again.
    if (front)
        pending_.pop_front();
    OnScoreSubmitted.Raise(id, result.Ok);
    SubmitNextPending();
}

// Starts a read of the own record, whose answer also sends waiting points. Being logged out is
// remembered, so the next login repeats the request; a missing connector or an invalid id only
// raises a false event.
void ScoreService::UpdatePlayerScore() {
    const std::string id = account_.PlayerId();
    if (!connector_.IsInited()) {
        engine::Log::Warning("Not initialized");
        OnPlayerScoreUpdate.Raise(id, false);
        return;
    }
    if (!account_.IsLoggedIn()) {
        engine::Log::Warning("You are not loggin");
        registerPlayerScoreOnLogin_ = true;
        OnPlayerScoreUpdate.Raise(id, false);
        return;
    }
    // No event here: the read under way raises it for this caller too, and submits whatever was
    // queued meanwhile.
    if (isPlayerUpdateRunning_)
        return;
    if (!IsValidPlayerId(id)) {
        engine::Log::Warning("Invalid PlayFabId");
        OnPlayerScoreUpdate.Raise(id, false);
        return;
    }
    engine::Log::Info("Request own score data");
    isPlayerUpdateRunning_ = true;
    const int generation = ownReadGeneration_;
    connector_.Database().Read(kScores + id, {},
                               Guard(alive_, [this, id, generation](DatabaseResult result) {
                                   // Returns before touching the running flag, which may by now
                                   // belong to the new account's read.
                                   if (generation != ownReadGeneration_)
                                       return;  // an answer for the previous account
                                   isPlayerUpdateRunning_ = false;
                                   OwnRecordArrived(id, result);
                               }));
}

// Decides what the answer says about the stored total. A failed read or a value of the wrong type
// leaves playerScore_ as it was and submits nothing; otherwise a record, read or fresh, is put in
// place and waiting points can go up.
void ScoreService::OwnRecordArrived(const std::string& id, const DatabaseResult& result) {
    if (!result.Ok) {
        // Not "no record": the stored total is unknown, so the points wait for the next read.
        engine::Log::Warning("Uncompleted task end(self) " + FailureText(result));
        OnPlayerScoreUpdate.Raise(id, false);
        return;
    }
    ownerId_ = id;
    std::optional<PlayerScore> record = ParsePlayerScore(id, result.Value);
    if (!record && !result.Value.is_null() && !result.Value.is_object()) {
        engine::Log::Warning("[Player Score] wrong format?");
        OnPlayerScoreUpdate.Raise(id, false);
        return;
    }
    if (!record) {
        engine::Log::Info("self leaderboard request end with empty");
        // No record yet: the player starts from nothing in both rule sets.
        playerScore_ = PlayerScore{};
        playerScore_->PlayerID = id;
        playerScore_->Name = account_.DisplayName();
    } else {
        playerScore_ = std::move(record);
    }
    // The move above leaves `record` engaged, so has_value() still tells whether one was found. A
    // new player therefore gets a false event here, although an empty record now exists and
    // waiting points are still sent.
    OnPlayerScoreUpdate.Raise(id, record.has_value());
    SubmitNextPending();
}

// Sends the front entry if no submission is running and the own record is known. It does not
// remove the entry: that is left to ScoreSubmitted, so a refused result is not lost.
void ScoreService::SubmitNextPending() {
    if (isSubmitting_ || !playerScore_)
        return;
    while (!pending_.empty() && pending_.front().PlayerId != playerScore_->PlayerID) {
        engine::Log::Warning("[ScoreService] points of another account dropped");
        pending_.pop_front();
    }
    if (pending_.empty())
        return;
    const PendingPoints& next = pending_.front();
    // A rule set without a score reports -1; unclamped, a first win of 25 points would be stored
    // as 24.
    const int64_t base = std::max<int64_t>(playerScore_->Score(next.RuleSet), 0);
    SetScore(base + next.Points, next.RuleSet);
}

void ScoreService::GetScoreForPlayerId(const std::string& playFabId) {
    if (!IsValidPlayerId(playFabId)) {
        engine::Log::Warning("Invalid PlayFabId");
        OnEnemyScoreUpdate.Raise(playFabId, false);
        return;
    }
    if (!connector_.IsInited()) {
        engine::Log::Warning("Not initialized");
        OnEnemyScoreUpdate.Raise(playFabId, false);
        return;
    }
    // A set of ids, so different players can be read at the same time while repeated requests for
    // one player share a read.
    if (!enemyReads_.insert(playFabId).second)
        return;  // the answer under way serves this request too
    connector_.Database().Read(kScores + playFabId, {},
                               Guard(alive_, [this, playFabId](DatabaseResult result) {
                                   // Cleared before the listeners run, so one of them can ask for
                                   // the same player again.
                                   enemyReads_.erase(playFabId);
                                   EnemyRecordArrived(playFabId, result);
                               }));
}

void ScoreService::EnemyRecordArrived(const std::string& id, const DatabaseResult& result) {
    if (!result.Ok) {
        engine::Log::Warning("Uncompleted task end(enemy) " + FailureText(result));
        OnEnemyScoreUpdate.Raise(id, false);
        return;
    }
    std::optional<PlayerScore> record = ParsePlayerScore(id, result.Value);
    if (!record) {
        if (!result.Value.is_null() && !result.Value.is_object())
            engine::Log::Warning("[Player Score] Wrong format for player score result ?");
        else
            engine::Log::Info("enemy leaderboard request end with empty");
        OnEnemyScoreUpdate.Raise(id, false);
        return;
    }
    // Only a usable answer replaces the entry; after a failed or empty read the getters keep
    // returning the record read before.
    enemyScores_[id] = std::move(*record);
    OnEnemyScoreUpdate.Raise(id, true);
}

void ScoreService::SetName(const std::string& newName, const std::string& playFabId) {
    // Only the owner writes a record.
    if (playFabId != account_.PlayerId() || !ReadyToWrite(connector_, account_))
        return;
    connector_.Database().Call("UpdateName", {{"ID", playFabId}, {"name", newName}},
                               Guard(alive_, [this, newName](FunctionResult result) {
                                   if (!result.Ok) {
                                       engine::Log::Warning("failed to set name(uncompleted)");
                                       return;
                                   }
                                   engine::Log::Info("Name was updated in firebase");
                                   // The cached name changes only once the server has accepted it.
                                   if (playerScore_)
                                       playerScore_->Name = newName;
                               }));
}

int64_t ScoreService::GetPlayerScore(rules::RuleSet ruleSet) const {
    return playerScore_ ? playerScore_->Score(ruleSet) : -1;
}

int64_t ScoreService::GetEnemyScore(const std::string& playFabId, rules::RuleSet ruleSet) const {
    auto found = enemyScores_.find(playFabId);
    return found == enemyScores_.end() ? -1 : found->second.Score(ruleSet);
}

const PlayerScore* ScoreService::GetEnemyRecord(const std::string& playFabId) const {
    auto found = enemyScores_.find(playFabId);
    return found == enemyScores_.end() ? nullptr : &found->second;
}

void ScoreService::UpdateMeta() {
    // One counter covers both rule sets, so a new round starts only after both answers of the last
    // one are in.
    if (metaReadsRunning_ > 0)
        return;
    if (!connector_.IsInited()) {
        engine::Log::Warning("Not initialized");
        OnMetaUpdate.Raise(rules::RuleSet::English, false);
        OnMetaUpdate.Raise(rules::RuleSet::Brazilian, false);
        return;
    }
    metaReadsRunning_ = 2;
    for (rules::RuleSet ruleSet : {rules::RuleSet::English, rules::RuleSet::Brazilian}) {
        DatabaseQuery byKey;
        byKey.OrderBy = "$key";
        connector_.Database().Read(std::string(RankFolder(ruleSet)) + "meta", byKey,
                                   Guard(alive_, [this, ruleSet](DatabaseResult result) {
                                       // Lowered before the event, so a listener to the second
                                       // answer can already start another round.
                                       --metaReadsRunning_;
                                       MetaArrived(ruleSet, result);
                                   }));
    }
}

void ScoreService::MetaArrived(rules::RuleSet ruleSet, const DatabaseResult& result) {
    std::vector<ScoreBucket> buckets;
    if (result.Ok)
        buckets = ParseBuckets(result.Value);
    // A failed read and one without usable buckets end alike: the previous list and its
    // distributions stay in use.
    if (buckets.empty()) {
        engine::Log::Info("Leaderboard request end with empty");
        OnMetaUpdate.Raise(ruleSet, false);
        return;
    }
    buckets_[ruleSet] = std::move(buckets);
    // The loaded distributions belong to the previous bucket list.
    std::erase_if(distributions_,
                  [ruleSet](const auto& entry) { return entry.first.first == ruleSet; });
    OnMetaUpdate.Raise(ruleSet, true);
}

const std::vector<ScoreBucket>* ScoreService::GetBucketForRuleSet(rules::RuleSet ruleSet) const {
    auto found = buckets_.find(ruleSet);
    return found == buckets_.end() ? nullptr : &found->second;
}

// Combines two sources: the bucket list gives the players above the score's bucket, the
// distribution refines the place within it. If 5 players are in higher buckets, the base is 6; two
// higher scores inside the own bucket make it 8. Without a cached distribution the base is parked
// in waitingRanks_ and 0 is returned.
int64_t ScoreService::GetRank(int64_t score, rules::RuleSet ruleSet) {
    if (!connector_.IsInited()) {
        engine::Log::Warning("Not initialized");
        return -1;
    }
    const std::vector<ScoreBucket>* buckets = GetBucketForRuleSet(ruleSet);
    if (!buckets) {
        engine::Log::Warning("No data");
        return -1;
    }
    if (score < 0)
        return -1;
    const BucketRank fromBuckets = RankFromBuckets(*buckets, score);
    // Zero is answered from the bucket list alone, without reading a distribution.
    if (score == 0)
        return fromBuckets.Rank;
    if (!fromBuckets.OwnBucket) {
        engine::Log::Warning("Failed to find own bucket");
        return fromBuckets.Rank;
    }
    const BucketKey key{ruleSet, *fromBuckets.OwnBucket};
    if (auto loaded = distributions_.find(key); loaded != distributions_.end())
        return fromBuckets.Rank + CalculateRank(loaded->second, score);
    auto& waiting = waitingRanks_[key];
    waiting.emplace_back(RankRequest{score, ruleSet}, fromBuckets.Rank);
    // Only the first request for a bucket starts the read; later ones join the list and are
    // answered together.
    if (waiting.size() == 1)
        LoadDistribution(key);
    return 0;
}

void ScoreService::LoadDistribution(const BucketKey& key) {
    const std::string path = std::string(RankFolder(key.first)) + "buckets/" + ScoreBucket::NAME +
                             std::to_string(key.second);
    connector_.Database().Read(path, {}, Guard(alive_, [this, key](DatabaseResult result) {
                                   DistributionArrived(key, result);
                               }));
}

void ScoreService::DistributionArrived(const BucketKey& key, const DatabaseResult& result) {
    // Taken out of the map before events go out: a listener may call GetRank, which would
    // otherwise append to the list being walked. After a failure, such a call starts a new list
    // and with it a new read.
    std::vector<std::pair<RankRequest, int64_t>> waiting = std::move(waitingRanks_[key]);
    waitingRanks_.erase(key);
    std::optional<ScoreDistribution> distribution;
    if (result.Ok)
        distribution = ParseDistribution(key.second, result.Value);
    if (!distribution) {
        engine::Log::Info("distribution request end with empty");
        for (const auto& [request, rank] : waiting)
            OnRankReceived.Raise(request, false, -1);
        return;
    }
    // Stored before the events, so a listener asking again gets its rank at once from the cache.
    const ScoreDistribution& stored = distributions_[key] = std::move(*distribution);
    for (const auto& [request, rank] : waiting)
        OnRankReceived.Raise(request, true, rank + CalculateRank(stored, request.Score));
}

}  // namespace progression
