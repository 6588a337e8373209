// The server's record of an online match that just ended, for both players' game records.
#include "backend/AccountService.h"
#include "backend/CastHelper.h"
#include "backend/CloudFunctions.h"
#include "backend/CloudScriptCommands.h"
#include "backend/PlayFabService.h"
#include "engine/Log.h"
#include "online/PlayNetService.h"
#include "rules/MoveText.h"

namespace online {
namespace {

using nlohmann::json;

// The record's turns and end as the local player sees them; none for an answer that is not a
// record of an ended match.
std::optional<session::ServerRecord> RecordOf(const json& answer, const std::string& ownId) {
    // A missing "result" counts as false here, so such an answer gives no record.
    if (!answer.is_object() || answer.value("result", false) != true)
        return std::nullopt;
    const auto ruleSet = rules::ParseRuleSet(answer.value("RuleSet", ""));
    const json turns = answer.value("Turns", json::array());
    if (!ruleSet || !turns.is_array())
        return std::nullopt;
    session::ServerRecord record{.ruleSet = *ruleSet,
                                 .localStarted = answer.value("StartPlayer", "") == ownId,
                                 .endedMs = answer.value("Ended", std::int64_t{0})};
    for (const json& turn : turns) {
        auto steps = turn.is_object()
                         ? rules::ParseTurn(turn.value("Source", ""), turn.value("Target", ""))
                         : std::nullopt;
        // One turn that does not parse drops the whole record, so the caller gets a complete list
        // of turns or nothing.
        if (!steps)
            return std::nullopt;
        record.turns.push_back(std::move(*steps));
    }
    const std::string winner = answer.value("Winner", "");
    // The local player is Player2 in the record: with the own id "A", winner "A" gives Player2Wins
    // and "B" gives Player1Wins. The empty winner is tested first, so a draw stays one even when
    // ownId is empty too.
    record.end = winner.empty()    ? rules::GameEnd::Draw
                 : winner == ownId ? rules::GameEnd::Player2Wins
                                   : rules::GameEnd::Player1Wins;
    return record;
}

}  // namespace

// Each call sends one request; an answer that the match has not ended starts the next call by
// timer with attemptsLeft one lower. The default of 6 allows six requests with five waits of 2
// seconds between them.
void PlayNetService::FetchRecord(RecordDone done, int attemptsLeft) {
    const std::string matchId = LastMatchId;
    if (matchId.empty() || !account_.IsLoggedIn()) {
        done(std::nullopt);
        return;
    }
    auto call = std::make_shared<backend::CloudScript>();
    call->MethodName = backend::CloudFunctions::MATCH_RECORD;
    call->MethodParameter = {{"MatchID", matchId}};
    std::weak_ptr<const char> alive = alive_;
    // Set directly instead of through Handle, whose generation check would drop the answer after a
    // reset.
    call->UserSuccess = [this, alive, done, attemptsLeft](const Result& result) {
        const auto answer = std::dynamic_pointer_cast<backend::ExecuteCloudScriptResult>(result);
        // The token is tested before any member is used, as the service may be gone by now.
        if (alive.expired() || !answer) {
            done(std::nullopt);
            return;
        }
        // The own last turn may reach the server after the game has ended here.
        const json& game = answer->FunctionResult;
        // Here a missing "result" counts as true, so such an answer is not asked for again. On the
        // last attempt a false one also goes on to RecordOf, which turns it into none.
        if (game.is_object() && game.value("result", true) == false && attemptsLeft > 1) {
            timers_.After(kRecordRetrySeconds, [this, alive, done, attemptsLeft] {
                if (alive.expired())
                    done(std::nullopt);
                else
                    FetchRecord(done, attemptsLeft - 1);
            });
            return;
        }
        done(RecordOf(game, OwnPlayFabId()));
    };
    call->UserErrorCallback = [done](const backend::PlayFabError&, bool retry) {
        // The command gets another try, so done waits for that outcome.
        if (retry)
            return;
        engine::Log::Warning("Failed to get the match record");
        done(std::nullopt);
    };
    queue_.Request(call);
}

}  // namespace online
