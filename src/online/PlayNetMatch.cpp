// The match itself: preparing it, its shared data, and the local player's turns, time-out
// claims and leaving.
#include <algorithm>

#include "backend/CastHelper.h"
#include "backend/CloudFunctions.h"
#include "backend/CloudScriptCommands.h"
#include "backend/MatchmakingCommands.h"
#include "backend/PlayFabExceptions.h"
#include "backend/PlayFabService.h"
#include "backend/PlayerLookupCommands.h"
#include "engine/Log.h"
#include "online/PlayNetService.h"
#include "rules/Checkers.h"
#include "rules/RuleSet.h"
#include "session/GameMode.h"

namespace online {
namespace {

using backend::CloudFunctions;
using nlohmann::json;

// A match is ready once both players prepared it: the server's start records are there.
constexpr std::size_t kReadyRecords = 3;

const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}

std::shared_ptr<backend::CloudScript> Function(const char* name, json parameter) {
    auto call = std::make_shared<backend::CloudScript>();
    call->MethodName = name;
    call->MethodParameter = std::move(parameter);
    return call;
}

std::shared_ptr<backend::GetData> GroupData(const std::string& group, bool members) {
    auto data = std::make_shared<backend::GetData>();
    data->SharedGroupId = group;
    data->ReturnMembers = members;
    return data;
}

// A friend match's id names its two players; the server then needs the rule set as well.
bool IsFriendMatchId(const std::string& id) {
    // Exactly one colon counts; an id with none or with two is not a friend match.
    return std::count(id.begin(), id.end(), ':') == 1;
}

}  // namespace

void PlayNetService::PrepareMatch(const std::string& id) {
    // MatchData and GetDataValue treat the match as absent while ActiveID is empty or
    // ActiveRequest is null, so both are set in this method.
    ActiveID = id;
    LastMatchId = id;
    SetMatch(MatchStates::Preparing);
    engine::Log::Info("Prepare Game");
    json parameter = {{"MatchID", id}};
    if (IsFriendMatchId(id))
        parameter["RuleSet"] = rules::RuleSetName(rules::RulesData::Instance().activeRuleSet);
    auto prepare = Function(CloudFunctions::MATCH_PREPARE, std::move(parameter));
    ActiveRequest = prepare;
    Send(prepare, &PlayNetService::Prepared, &PlayNetService::MatchDataFailed);
}

void PlayNetService::Prepared(const Result&) {
    engine::Log::Info("Game Ready -> waiting for other player");
    SetMatch(MatchStates::Waiting);
    // The member list is requested because MatchData finds the opponent in it. EnemyProfile later
    // replaces this request with one that leaves the members out.
    auto data = GroupData(ActiveID, true);
    ActiveRequest = data;
    // An empty id is what makes MatchData look up the opponent, so one left from an earlier match
    // must go before the first answer.
    EnemyPlayFabId.clear();
    EnemyPlayerName.clear();
    WaitingStart = timers_.Now();
    Send(data, &PlayNetService::MatchData, &PlayNetService::MatchDataFailed);
    // A winner or the end of the game finishes the match, whichever comes first.
    gameWinner_ = rules::Checkers::GameWinner.Subscribe([this](rules::Players) { EndMatch(); });
    gameEnd_ = session::GameMode::GameEnd.Subscribe(
        [this](const session::GameEndResult&, bool) { EndMatch(); });
}

// Both subscriptions are dropped at once, so the second of the two events does not schedule
// another reset.
void PlayNetService::EndMatch() {
    gameWinner_.Reset();
    gameEnd_.Reset();
    // After the other listeners of the same event: the move exchange still sends its leave.
    const uint64_t generation = generation_;
    timers_.After(0.0, [this, generation, alive = std::weak_ptr<const char>(alive_)] {
        // By the time the timer fires the service may be gone or generation_ may have moved on;
        // the reset must then not happen.
        if (!alive.expired() && generation == generation_)
            Reset();
    });
}

// True means the match was reset here, and the caller must stop working on it. The clock counts in
// seconds and the limit in milliseconds: a wait from 10.0 to 12.5 is compared as 2500. A wait of
// exactly the limit is not yet too long.
bool PlayNetService::WaitedTooLong() {
    if (MatchState != MatchStates::Waiting ||
        (timers_.Now() - WaitingStart) * 1000.0 <= static_cast<double>(PreapreTimeout))
        return false;
    // A friend match is not sent back to matchmaking; its listeners are told of the time-out
    // instead.
    if (friendGame) {
        engine::Log::Error("Timeout for friend match -> main menu");
        Reset();
        OnFriendMatchTimeout.Raise();
        return true;
    }
    engine::Log::Error("Empty group... restarting matchmaking");
    Reset();
    // StartMatchmaking may throw. The error is only logged, because the old match is already reset
    // and the caller must still get true.
    try {
        StartMatchmaking();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[PlayNetService] ") + e.what());
    }
    return true;
}

void PlayNetService::MatchData(const Result& result) {
    // An answer that arrives when no match is active is dropped.
    if (ActiveID.empty() || !ActiveRequest) {
        MatchmakingState = MatchmakingStates::None;
        return;
    }
    const auto group = backend::CastHelper::Get<backend::GetSharedGroupDataResult>(result);
    // A result of another type becomes empty data and is handled below as a group that is not
    // ready.
    SharedData data = group ? FromGroupData(*group) : SharedData{};
    // Every path checks the wait for the partner, so a lone player never polls for ever.
    if (WaitedTooLong())
        return;
    // Three records still wait and a fourth lets the match go on. Too few records are normal only
    // while waiting; once the match has started they end it.
    if (data.size() <= kReadyRecords) {
        if (MatchState != MatchStates::Waiting) {
            engine::Log::Error("data null after match started");
            Reset();
            return;
        }
        DelayedRequesting(kWaitingPoll);
        return;
    }
    // The group pointer is not null here, since without it the data is empty and the branch above
    // has returned. The opponent's profile is fetched first while the state stays Waiting, so the
    // match starts on a later answer. If no other member is listed yet, polling simply goes on.
    if (EnemyPlayFabId.empty()) {
        const std::string own = OwnPlayFabId();
        const auto other = std::find_if(group->Members.begin(), group->Members.end(),
                                        [&](const std::string& id) { return id != own; });
        if (other != group->Members.end()) {
            EnemyPlayFabId = *other;
            auto profile = std::make_shared<backend::GetPlayerProfile>();
            profile->PlayFabId = EnemyPlayFabId;
            ActiveRequest = profile;
            Send(profile, &PlayNetService::EnemyProfile, &PlayNetService::MatchDataFailed);
            return;
        }
    } else if (MatchState == MatchStates::Waiting) {
        // The data is stored before the state turns to Running, so that GetDataValue already finds
        // "StartPlayer" when the local game starts. The data event follows the state, because
        // CasualNetService ignores data until its game runs.
        Data = std::move(data);
        engine::Log::Info("Data received -> start game");
        SetMatch(MatchStates::Running);
        OnMatchDataChanged.Raise(Data);
    } else if (DataChanged(Data, data)) {
        Data = std::move(data);
        OnMatchDataChanged.Raise(Data);
    }
    // A listener may have ended the match meanwhile.
    if (!ActiveID.empty() && ActiveRequest)
        DelayedRequesting(kDataPoll);
}

void PlayNetService::EnemyProfile(const Result& result) {
    const auto profile = backend::CastHelper::Get<backend::GetPlayerProfileResult>(result);
    // A missing profile gives an empty name and does not hold up the match.
    EnemyPlayerName =
        profile && profile->PlayerProfile ? profile->PlayerProfile->DisplayName : std::string();
    auto data = GroupData(ActiveID, false);
    Handle(*data, &PlayNetService::MatchData, &PlayNetService::MatchDataFailed);
    // The data request takes the place of the profile request, so polling returns to MatchData.
    ActiveRequest = data;
    OnEnemyKnown.Raise(EnemyPlayFabId, EnemyPlayerName);
    DelayedRequesting(kDataPoll);
}

// With retry set the failure is not final, so the match stays as it is. Otherwise the match is
// reset first and Failed is raised after that.
void PlayNetService::MatchFailed(bool retry, const char* retryLine, const char* errorLine) {
    if (retry) {
        engine::Log::Info(retryLine);
        return;
    }
    engine::Log::Error(errorLine);
    Reset();
    OnMatchStateChanged.Raise(MatchStates::Failed);
}

void PlayNetService::MatchDataFailed(const backend::PlayFabError&, bool retry) {
    MatchFailed(retry, "MatchData request failed -> retry", "MatchData request failed -> aboard");
}

// Collects the steps of a turn and sends them as one action when turnEnd is set. Targets "3/4" and
// then "5/6" go out as "3/4;5/6", with the sources joined in the same order so that entries pair
// up by position. All checks come before the first append, so a call that throws adds nothing to
// either list.
void PlayNetService::SendAction(const std::string& targetLine, const std::string& sourceLine,
                                bool turnEnd) {
    if (targetLine.empty())
        throw backend::ArgumentException("TargetLine is null", "targetLine");
    if (sourceLine.empty())
        throw backend::ArgumentException("SourceLine is null", "sourceLine");
    CheckLogin("Cant send action without account");
    CheckRunning("Cant send action without active match");
    if (Data.empty())
        throw std::runtime_error("No data available");
    const auto append = [](std::string& storage, const std::string& line) {
        storage += (storage.empty() ? "" : ";") + line;
    };
    append(targetStorage, targetLine);
    append(sourceStorage, sourceLine);
    if (!turnEnd)
        return;
    auto action =
        Function(CloudFunctions::MATCH_ACTION,
                 {{"MatchID", ActiveID}, {"Target", targetStorage}, {"Source", sourceStorage}});
    // The request holds its own copies by now; emptying the storage keeps these steps out of the
    // next turn.
    targetStorage.clear();
    sourceStorage.clear();
    engine::Log::Info("Start send action");
    Send(action, &PlayNetService::ActionAnswered, &PlayNetService::ActionFailed);
}

void PlayNetService::ActionAnswered(const Result& result) {
    const bool accepted = backend::CastHelper::GetResult(result, "result");
    engine::Log::Info(std::string("Action submitted: ") + TrueFalse(accepted));
    // Listeners hear the answer before a refusal resets the match.
    OnActionSubmitted.Raise(accepted);
    if (!accepted)
        Reset();
}

// The turn never reached the server: the match cannot go on, but nobody won it.
void PlayNetService::ActionFailed(const backend::PlayFabError&, bool retry) {
    MatchFailed(retry, "Failed to submit action -> retry", "Failed to submit action -> aboard");
}

void PlayNetService::SendTimeout() {
    CheckLogin("Cant send timeout without account");
    CheckRunning("Cant send timeout without active match");
    engine::Log::Info("Start submitting: Timeout");
    Send(Function(CloudFunctions::MATCH_TIMEOUT, {{"MatchID", ActiveID}}),
         &PlayNetService::TimeoutAnswered, &PlayNetService::TimeoutFailed);
}

void PlayNetService::TimeoutAnswered(const Result& result) {
    const bool accepted = backend::CastHelper::GetResult(result, "result");
    engine::Log::Info(std::string("Timeout was submitted: ") + TrueFalse(accepted));
    OnTimeoutSubmitted.Raise(accepted);
    // A refused claim leaves the match running, while an accepted one ends it.
    if (accepted)
        Reset();
}

void PlayNetService::TimeoutFailed(const backend::PlayFabError&, bool retry) {
    // An attempt that will be repeated is not reported. Only the final failure raises false, which
    // listeners cannot tell from a refused claim.
    if (retry)
        return;
    engine::Log::Error("Failed to send timeout");
    OnTimeoutSubmitted.Raise(false);
}

void PlayNetService::SendLeave(bool gameEndend) {
    CheckLogin("Cant leave without account");
    CheckRunning("Cant leave without active match");
    engine::Log::Info("Start submitting: Leave");
    // The flag travels as text: "1" for a game played to its end, "0" for one that was abandoned.
    auto leave = Function(CloudFunctions::MATCH_LEAVE,
                          {{"MatchID", ActiveID}, {"Ended", gameEndend ? "1" : "0"}});
    // The game usually ends before the answer comes; the answer is reported all the same.
    const uint64_t generation = generation_;
    std::weak_ptr<const char> alive = alive_;
    leave->UserSuccess = [this, alive, generation](const Result&) {
        engine::Log::Info("Leave was submitted");
        // The expiry test must stay first, because generation_ is a member and may be read only
        // while the service exists. A late answer whose generation no longer matches resets
        // nothing.
        if (!alive.expired() && generation == generation_)
            Reset();
    };
    // A leave that fails for good is only logged; the match state is not changed here.
    leave->UserErrorCallback = [](const backend::PlayFabError&, bool retry) {
        if (!retry)
            engine::Log::Error("Failed to leave the game");
    };
    queue_.Request(leave);
}

// Each missing precondition throws instead of returning an empty text, so a caller can tell an
// absent record from an empty one. StartLocalGame relies on this and catches the exception.
std::string PlayNetService::GetDataValue(const std::string& key) const {
    if (key.empty())
        throw backend::ArgumentException("Parameter is null|empty", "key");
    CheckLogin("Cant get data without account");
    if (!ActiveRequest || ActiveID.empty())
        throw backend::NoMatchException("Cant get data without active match");
    if (Data.empty())
        throw std::runtime_error("No data available");
    const auto record = Data.find(key);
    if (record == Data.end())
        throw backend::ArgumentException("Key not found", "key");
    return record->second.Value;
}

}  // namespace online
