/*
 * Collects one friend's score and rank in a chain of asynchronous steps: list metadata, score,
 * rank, then the callback through Finish. Every step that must wait parks its handler in the
 * single waiting_ subscription, so only one step listens at a time.
 */
#include "social/ScoreFriendData.h"

#include "engine/Log.h"
#include "progression/ScoreService.h"
#include "rules/RuleSet.h"

namespace social {

namespace {
rules::RuleSet ActiveRuleSet() {
    return rules::RulesData::Instance().activeRuleSet;
}
}  // namespace

void ScoreFriendData::Fetch(const std::string& playFabId,
                            std::function<void(std::optional<FriendData>)> done) {
    id_ = playFabId;
    done_ = std::move(done);
    data_ = {};
    if (scores_.HasMeta())
        return ReadScore();
    waiting_ = scores_.OnMetaUpdate.Subscribe([this](rules::RuleSet ruleSet, bool ok) {
        if (ok && !scores_.HasMeta())
            return;  // the other rule set's list is still on its way
        waiting_.Reset();
        if (!ok && ruleSet == ActiveRuleSet()) {
            engine::Log::Error("Failed to get meta data");
            return Finish(std::nullopt);
        }
        if (ok)
            ReadScore();
    });
    // Requested after subscribing, so an answer raised during the call still finds its handler.
    scores_.UpdateMeta();
}

void ScoreFriendData::ReadScore() {
    waiting_ = scores_.OnEnemyScoreUpdate.Subscribe([this](const std::string& id, bool ok) {
        // The event serves all players; answers for others leave the subscription in place.
        if (id != id_)
            return;
        waiting_.Reset();
        if (!ok)
            return Finish(std::nullopt);
        data_.Score = scores_.GetEnemyScore(id_, ActiveRuleSet());
        ReadRank();
    });
    scores_.GetScoreForPlayerId(id_);
}

void ScoreFriendData::ReadRank() {
    const progression::RankRequest asked{data_.Score, ActiveRuleSet()};
    const int64_t rank = scores_.GetRank(asked.Score, asked.RuleSet);
    // Zero means no rank is at hand yet, so the answer is awaited below.
    if (rank != 0) {
        data_.Rank = rank;
        return Finish(data_);
    }
    waiting_ = scores_.OnRankReceived.Subscribe(
        [this, asked](const progression::RankRequest& request, bool ok, int64_t value) {
            if (request != asked)
                return;
            waiting_.Reset();
            // A failed rank still delivers the score, with -1 as rank; a failed score delivers
            // nothing.
            data_.Rank = ok ? value : -1;
            Finish(data_);
        });
}

void ScoreFriendData::Finish(std::optional<FriendData> data) {
    waiting_.Reset();
    // The callback is moved out and done_ cleared before the call, so the callback may start the
    // next Fetch without its new done_ being wiped.
    auto done = std::move(done_);
    done_ = nullptr;
    if (done)
        done(std::move(data));
}

}  // namespace social
