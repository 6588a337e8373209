/*
 * Serves scores from the score service and ranks from a map keyed by score and rule set. Score and
 * bucket events lead to Changed, which requests the ranks the map lacks and then raises changed.
 * The rank getters only look into the map, so they give kNoValue until an answer has been stored.
 * Late answers arrive through OnRankReceived, which stores them and raises changed again.
 */
#include "ui/screens/LiveProgressFeed.h"

#include <random>

namespace ui {
namespace {

using progression::RankRequest;
using rules::RuleSet;

constexpr RuleSet kRuleSets[] = {RuleSet::English, RuleSet::Brazilian};

}  // namespace

LiveProgressFeed::LiveProgressFeed(progression::ScoreService& scores,
                                   progression::AvatarService* avatars)
    : scores_(scores), avatars_(avatars) {
    subscriptions_.push_back(
        scores_.OnPlayerScoreUpdate.Subscribe([this](const std::string&, bool) {
            // A login reloads the own record; its rank needs the bucket lists.
            if (!scores_.HasMeta())
                scores_.UpdateMeta();
            Changed();
        }));
    subscriptions_.push_back(
        scores_.OnEnemyScoreUpdate.Subscribe([this](const std::string& id, bool) {
            // Only opponents passed to Refresh count; score updates of other players raise
            // nothing.
            if (opponents_.contains(id))
                Changed();
        }));
    subscriptions_.push_back(scores_.OnMetaUpdate.Subscribe([this](RuleSet ruleSet, bool ok) {
        if (!ok)
            return;
        // New buckets can shift any rank of this rule set, so its kept ranks go before Changed
        // asks again. Ranks of the other rule set stay.
        std::erase_if(ranks_,
                      [ruleSet](const auto& entry) { return entry.first.RuleSet == ruleSet; });
        Changed();
    }));
    subscriptions_.push_back(
        scores_.OnRankReceived.Subscribe([this](const RankRequest& request, bool ok, int64_t rank) {
            // A failure is stored too: the entry stops AskRank from repeating the request until
            // the next bucket update erases it.
            ranks_[request] = ok ? rank : ProgressFeed::kNoValue;
            changed.Raise();
        }));
    // A new total moves the buckets on the server.
    subscriptions_.push_back(
        scores_.OnScoreSubmitted.Subscribe([this](const std::string&, bool ok) {
            if (ok)
                scores_.UpdateMeta();
            changed.Raise();
        }));
}

int LiveProgressFeed::PlayerScore(RuleSet ruleSet) const {
    return static_cast<int>(scores_.GetPlayerScore(ruleSet));
}

int LiveProgressFeed::PlayerRank(RuleSet ruleSet) const {
    return RankOf(scores_.GetPlayerScore(ruleSet), ruleSet);
}

int LiveProgressFeed::OpponentScore(const std::string& playFabId, RuleSet ruleSet) const {
    return static_cast<int>(scores_.GetEnemyScore(playFabId, ruleSet));
}

int LiveProgressFeed::OpponentRank(const std::string& playFabId, RuleSet ruleSet) const {
    return RankOf(scores_.GetEnemyScore(playFabId, ruleSet), ruleSet);
}

void LiveProgressFeed::Refresh(const std::string& opponentId) {
    scores_.UpdateMeta();
    scores_.UpdatePlayerScore();
    if (!opponentId.empty()) {
        // Remembered before the request, so that the answer passes the OnEnemyScoreUpdate filter
        // even if it comes at once.
        opponents_.insert(opponentId);
        scores_.GetScoreForPlayerId(opponentId);
    }
}

bool LiveProgressFeed::AvatarIsDefault() const {
    const auto& own = scores_.GetPlayerUserScore();
    // While the stored choice is on its way nothing may replace it.
    return avatars_ && own && avatars_->IsDefault(own->PlayerID) &&
           !avatars_->Loading(own->PlayerID);
}

void LiveProgressFeed::PickRandomAvatar() {
    if (!avatars_)
        return;
    std::random_device device;
    std::mt19937 generator(device());
    avatars_->PickAndPersistRandomAvatar([&generator](int low, int high) {
        // Both bounds are included: low 0 and high 3 can give 0, 1, 2 or 3.
        return std::uniform_int_distribution<int>(low, high)(generator);
    });
}

int LiveProgressFeed::RankOf(int64_t score, RuleSet ruleSet) const {
    if (score < 0)
        return kNoValue;
    auto found = ranks_.find({score, ruleSet});
    // A pending entry holds 0 and reads like a missing one; a stored 12 is returned as 12.
    return found == ranks_.end() || found->second <= 0 ? kNoValue : static_cast<int>(found->second);
}

void LiveProgressFeed::AskRank(int64_t score, RuleSet ruleSet) {
    // Without buckets nothing is asked yet; the bucket update calls Changed, which comes back
    // here. A key already in the map, pending or failed, is not asked again.
    if (score < 0 || ranks_.contains({score, ruleSet}) || !scores_.GetBucketForRuleSet(ruleSet))
        return;
    const int64_t rank = scores_.GetRank(score, ruleSet);
    // 0: pending, OnRankReceived brings it; -1: not known yet, asked again with new data.
    if (rank != -1)
        ranks_[{score, ruleSet}] = rank;
}

void LiveProgressFeed::AskRanks() {
    for (RuleSet ruleSet : kRuleSets)
        AskRank(scores_.GetPlayerScore(ruleSet), ruleSet);
    // A profile shows both rule sets of a player.
    for (const std::string& id : opponents_)
        for (RuleSet ruleSet : kRuleSets)
            AskRank(scores_.GetEnemyScore(id, ruleSet), ruleSet);
}

void LiveProgressFeed::Changed() {
    // Asked before the event, so a rank that GetRank returns at once is in the map when listeners
    // read it.
    AskRanks();
    changed.Raise();
}

}  // namespace ui
