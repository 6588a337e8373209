/*
 * Holds the friend list of the logged-in account and carries out the player's actions on it. An
 * action passes Validate, marks its entry as running and goes to the backend through Call; the
 * answer finds the entry again by id, updates its state and raises the matching event. The refresh
 * loop works on the same entries, so IsRunning keeps the two apart. alive_ and generation_ make
 * answers harmless that arrive after destruction or an account switch.
 */
#include "social/FriendService.h"

#include <chrono>

#include "backend/AccountService.h"
#include "backend/CastHelper.h"
#include "backend/CloudFunctions.h"
#include "backend/CloudScriptCommands.h"
#include "backend/PlayFabExceptions.h"
#include "backend/PlayFabService.h"
#include "backend/PlayerLookupCommands.h"
#include "engine/Log.h"
#include "social/FriendTags.h"

namespace social {

namespace {

// Empty until Install is called, and Instance dereferences it without a test, so callers that may
// run earlier have to ask HasInstance first.
std::unique_ptr<FriendService>& Installed() {
    static std::unique_ptr<FriendService> service;
    return service;
}

int64_t SystemMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Cuts blanks at both ends: "  Ann " has its first letter at 2 and its last at 4, so substr(2, 3)
// gives "Ann". Text of blanks alone gives an empty string, as there is no first letter to start
// from.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The outer braces make an object with one key, {"targetPlayerId": id}, which is the parameter
// most calls send.
nlohmann::json Target(const std::string& id) {
    return {{"targetPlayerId", id}};
}

constexpr const char* kRequestTagLine = "FriendService: failed because target has not correct tag";

}  // namespace

// The data queue gets a lookup by id, not pointers, so entries may be erased while their fetch
// waits. The clock and the rule set hook fall back to defaults here and can be called unchecked;
// profileEvent has no default and is tested before use.
FriendService::FriendService(backend::PlayFabService& queue, backend::AccountService& account,
                             FriendDataSource& data, FriendHooks hooks)
    : queue_(queue),
      account_(account),
      hooks_(std::move(hooks)),
      dataQueue_(data, [this](const std::string& id) { return GetFriend(id); }) {
    if (!hooks_.nowMs)
        hooks_.nowMs = SystemMillis;
    if (!hooks_.setRuleSet)
        hooks_.setRuleSet = rules::RulesSetConfig::SetRuleSet;
    login_ = account_.OnLogin.Subscribe([this](bool success) { AccountChanged(success); });
}

// The timer's callback holds a bare this and does not look at alive_, so the timer itself has to
// be cancelled. The request callbacks do check the flag.
FriendService::~FriendService() {
    *alive_ = false;
    if (Runner)
        queue_.Timers().Cancel(*Runner);
}

FriendService& FriendService::Instance() {
    return *Installed();
}
bool FriendService::HasInstance() {
    return Installed() != nullptr;
}
// A service installed earlier is destroyed by the assignment, so references taken from Instance
// before this call end with it.
void FriendService::Install(std::unique_ptr<FriendService> service) {
    Installed() = std::move(service);
}

int64_t FriendService::Now() const {
    return hooks_.nowMs();
}

// Null for an empty or unlisted id. The pointer is good until the entry is erased, so callbacks
// keep the id and ask again.
Friend* FriendService::GetFriend(const std::string& id) {
    if (id.empty())
        return nullptr;
    auto found = FriendData.find(id);
    return found == FriendData.end() ? nullptr : &found->second;
}

int FriendService::OnlineCount() const {
    int count = 0;
    // Friends with an open request or invitation are left out even when they are online.
    for (const auto& [id, entry] : FriendData)
        count += entry.IsOnline && entry.IsNormal() ? 1 : 0;
    return count;
}

// A login as another account starts an empty list: nothing of the previous one stays.
void FriendService::AccountChanged(bool success) {
    // A failed login, or a new login as the same account, keeps the list and any calls still out.
    const std::string id = success ? account_.GetPlayfabId().value_or("") : "";
    if (!success || id == owner_)
        return;
    owner_ = id;
    FriendData.clear();
    dataQueue_.Clear();
    firstResult = false;
    // The refresh of the previous account will be ignored because of the new generation and so
    // can't reset this flag itself; left false, it would block every later refresh.
    UpdateDone = true;
    ++generation_;
}

// Throws on an empty id, while the other refusals are logged and give false. With mustBeFriend,
// true also promises that the entry exists and has no call running, which is why callers
// dereference GetFriend right after it. mustNotBeFriend is looked at only when mustBeFriend is
// false.
bool FriendService::Validate(const std::string& id, bool mustBeFriend, bool mustNotBeFriend) {
    if (id.empty())
        throw backend::ArgumentException("PlayFabId is invalid", "PlayFabId");
    if (!account_.IsLoggedIn()) {
        engine::Log::Warning("Account service not logged in");
        return false;
    }
    if (mustBeFriend) {
        const Friend* entry = GetFriend(id);
        if (entry && !entry->IsRunning)
            return true;
        engine::Log::Warning(entry ? "Player has running request"
                                   : "FriendService: failed because target is not your friend");
        return false;
    }
    if (mustNotBeFriend && HasFriend(id)) {
        engine::Log::Warning("FriendService: failed because target is your friend");
        return false;
    }
    return true;
}

// Sends one cloud function for an entry. Exactly one of done and failed runs on a final answer,
// and neither if the entry is gone or the account has changed. The callbacks hold the id and not
// the reference, because the entry may be erased before the answer comes.
void FriendService::Call(Friend& entry, const char* function, nlohmann::json parameter, Done done,
                         Failed failed) {
    auto command = std::make_shared<backend::CloudScript>();
    command->MethodName = function;
    command->MethodParameter = std::move(parameter);
    const std::string id = entry.PlayFabId;
    const uint64_t generation = generation_;
    // The entry of this account still in the list, or none: a late answer is dropped.
    auto current = [this, alive = alive_, id, generation]() -> Friend* {
        return *alive && generation == generation_ ? GetFriend(id) : nullptr;
    };
    command->UserSuccess = [current, done](const Result& result) {
        if (Friend* target = current()) {
            // Cleared before the handler runs, as the handler may erase the entry or start another
            // call on it.
            target->IsRunning = false;
            done(*target, result);
        }
    };
    command->UserErrorCallback = [current, failed](const backend::PlayFabError&, bool retry) {
        if (retry)
            return;  // the queue sends it again
        if (Friend* target = current()) {
            target->IsRunning = false;
            failed(*target);
        }
    };
    // Set before the request goes out: an answer given during Request would otherwise clear the
    // flag first and leave it stuck at true.
    entry.IsRunning = true;
    queue_.Request(command);
}

// For functions that answer yes or no. A "no" that arrives as a successful response takes the same
// path as a failed request, so callers have one failure case to handle.
void FriendService::CallBool(Friend& entry, const char* function, std::function<void(Friend&)> done,
                             Failed failed) {
    Call(
        entry, function, Target(entry.PlayFabId),
        [done, failed](Friend& target, const Result& result) {
            if (backend::CastHelper::GetResult(result, "result"))
                done(target);
            else
                failed(target);
        },
        failed);
}

void FriendService::SearchByDisplayName(const std::string& name) {
    if (!account_.IsLoggedIn())
        throw backend::NotLoggedinException("FriendService: Search");
    // Trimmed and filtered once, and the same text is used for the lookup, for a new entry's name
    // and in the failure event.
    const std::string filtered = backend::AccountService::FilterInput(Trim(name));
    auto command = std::make_shared<backend::GetAccountInfoByDisplayName>();
    command->DisplayName = filtered;
    command->UserSuccess = [this, alive = alive_, filtered](const Result& result) {
        if (*alive)
            SearchAnswered(filtered, result);
    };
    command->UserErrorCallback = [this, alive = alive_, filtered](const backend::PlayFabError&,
                                                                  bool retry) {
        if (*alive && !retry)
            SearchFailed(filtered);
    };
    queue_.Request(command);
}

void FriendService::SearchAnswered(const std::string& name, const Result& result) {
    auto info = backend::CastHelper::Get<backend::GetAccountInfoResult>(result);
    // A result of another type or one without account info leads to an empty id, which counts as
    // not found.
    const std::string id = info && info->AccountInfo ? info->AccountInfo->PlayFabId : "";
    if (id.empty())
        return SearchFailed(name);
    // A search sends the friend request at once; an entry already listed is answered as is.
    if (!HasFriend(id))
        Add(id, name);
    // Looked up again because Add may have refused, for instance after a logout, and then there is
    // no entry. True here means the player was found; whether the request went through is told
    // later by OnAdd.
    if (Friend* entry = GetFriend(id))
        OnSearch.Raise(*entry, true);
    else
        SearchFailed(name);
}

void FriendService::SearchFailed(const std::string& name) {
    // A placeholder for the event that never enters the list. It is gone when this method returns,
    // so listeners must not keep a reference to it.
    Friend nobody(Friend::INVALID_ID, name);
    OnSearch.Raise(nobody, false);
}

void FriendService::Add(const std::string& id, const std::string& name) {
    if (!Validate(id, false, true))
        return;
    // Listed before the backend agrees, so the request shows at once. The running mark set by Call
    // keeps a refresh from removing the entry in the meantime, and AddFailed takes it out again on
    // a refusal.
    Friend& entry = FriendData[id];
    entry = Friend(id, name, FriendState::Request);
    dataQueue_.RequestLeaderboard(id);
    Call(
        entry, backend::CloudFunctions::FRIEND_ADD, Target(id),
        [this](Friend& target, const Result& result) {
            if (!backend::CastHelper::GetResult(result, "result"))
                return AddFailed(target);
            if (hooks_.profileEvent)
                hooks_.profileEvent("profile_friend_added", "");
            target.CurrentState = FriendState::Request;
            firstResult = true;
            OnAdd.Raise(target, true);
            OnListUpdated.Raise();
        },
        [this](Friend& target) { AddFailed(target); });
}

void FriendService::AddFailed(Friend& entry) {
    // The parameter refers to the entry about to be erased, so the event needs a copy. The id for
    // the erase comes from the copy too.
    Friend gone = entry;
    FriendData.erase(gone.PlayFabId);
    OnAdd.Raise(gone, false);
}

void FriendService::Remove(const std::string& id) {
    if (!Validate(id, true, false))
        return;
    CallBool(
        *GetFriend(id), backend::CloudFunctions::FRIEND_REMOVE,
        [this](Friend& target) {
            // Copied for the same reason as in AddFailed: target is no longer valid after the
            // erase. On failure the entry stays listed and is passed on itself.
            Friend gone = target;
            FriendData.erase(gone.PlayFabId);
            OnRemove.Raise(gone, true);
            OnListUpdated.Raise();
        },
        [this](Friend& target) { OnRemove.Raise(target, false); });
}

// The answer to an incoming request or invitation: sent only in the state it answers.
void FriendService::AnswerIncoming(const std::string& id, const IncomingAnswer& answer) {
    // Shared by the four accept and decline methods, which differ in the values they pass: the
    // state needed, the function called, the state that follows and the two events.
    if (!Validate(id, true, false))
        return;
    Friend& entry = *GetFriend(id);
    if (entry.CurrentState != answer.required) {
        engine::Log::Error(answer.wrongStateLine);
        return;
    }
    CallBool(
        entry, answer.function,
        [this, answer](Friend& target) {
            // Changed only once the backend has agreed, and before the events, so listeners see
            // the new state. With AcceptAdd, Requested becomes RequestAccepted and OnAddAnswered
            // is raised with true.
            target.CurrentState = answer.next;
            (this->*answer.answered).Raise(target, answer.accepted);
            OnListUpdated.Raise();
            // A declined request leaves the list.
            if (answer.next == FriendState::RequestDeclined)
                FriendData.erase(target.PlayFabId);
        },
        [this, answer](Friend& target) { (this->*answer.failed).Raise(target, answer.accepted); });
}

// The last value tells which answer was given, not whether it worked: a failed accept raises
// OnAddError with true, a failed decline raises it with false.
void FriendService::AcceptAdd(const std::string& id) {
    AnswerIncoming(id, {FriendState::Requested, kRequestTagLine,
                        backend::CloudFunctions::FRIEND_ACCEPT, FriendState::RequestAccepted,
                        &FriendService::OnAddAnswered, &FriendService::OnAddError, true});
}

void FriendService::DeclineAdd(const std::string& id) {
    AnswerIncoming(id, {FriendState::Requested, kRequestTagLine,
                        backend::CloudFunctions::FRIEND_DECLINE, FriendState::RequestDeclined,
                        &FriendService::OnAddAnswered, &FriendService::OnAddError, false});
}

void FriendService::AcceptInvite(const std::string& id) {
    AnswerIncoming(id, {FriendState::Invited,
                        "FriendService: AcceptInvite failed because target has not correct tag",
                        backend::CloudFunctions::INVITE_ACCEPT, FriendState::InviteAccepted,
                        &FriendService::OnInviteAnswered, &FriendService::OnInviteError, true});
}

// Unlike a declined friend request, a declined invitation leaves the friend in the list, with the
// state InviteDeclined.
void FriendService::DeclineInvite(const std::string& id) {
    AnswerIncoming(id, {FriendState::Invited,
                        "FriendService: DeclineInvite failed because target has not correct tag",
                        backend::CloudFunctions::INVITE_DECLINE, FriendState::InviteDeclined,
                        &FriendService::OnInviteAnswered, &FriendService::OnInviteError, false});
}

void FriendService::Invite(const std::string& id) {
    if (!Validate(id, true, false))
        return;
    Friend& entry = *GetFriend(id);
    // Stricter than Validate: a friend with an open request or invitation in either direction
    // can't be invited.
    if (!entry.IsNormal()) {
        engine::Log::Error(std::string("FriendService: Invite, invalid tag; ") +
                           FriendStateName(entry.CurrentState));
        return;
    }
    nlohmann::json parameter = Target(id);
    // The active rule set travels with the invitation by name, taken at the moment of sending.
    parameter["ruleSet"] = rules::RuleSetName(rules::RulesData::Instance().activeRuleSet);
    // Call is used and not CallBool, since the answer is a number with more than two outcomes.
    Call(
        entry, backend::CloudFunctions::FRIEND_INVITE, std::move(parameter),
        [this](Friend& target, const Result& result) { InviteAnswered(target, result); },
        [this](Friend& target) { OnInvite.Raise(target, false); });
}

void FriendService::InviteAnswered(Friend& entry, const Result& result) {
    // 0 is a refusal and changes nothing. 2 means the invitation is already settled, so the state
    // goes straight to InviteAccepted. Any other value, such as 1, leaves the invitation open as
    // Invite, and a later refresh brings the friend's answer.
    const int answer = backend::CastHelper::GetInt(result, "result");
    if (answer == 0)
        return OnInvite.Raise(entry, false);
    if (answer == 2) {
        entry.CurrentState = FriendState::InviteAccepted;
        OnInviteAnswered.Raise(entry, true);
    } else {
        entry.CurrentState = FriendState::Invite;
        OnInvite.Raise(entry, true);
    }
    OnListUpdated.Raise();
}

void FriendService::CancelAction(const std::string& id) {
    if (!Validate(id, true, false))
        return;
    Friend& entry = *GetFriend(id);
    // An own request is withdrawn by removing the friend, so its outcome is told by OnRemove and
    // not by OnInviteCanceled. Remove validates again, which passes because no call has been
    // started yet.
    if (entry.CurrentState == FriendState::Request)
        return Remove(id);
    if (entry.CurrentState != FriendState::Invite) {
        engine::Log::Error("FriendService: Cancel failed because target has not correct tag");
        return;
    }
    StartCancelRequest(entry);
}

// Also used by the refresh when an invited friend goes offline or into a match. It does not check
// the state itself; both callers come here with an entry in state Invite. On failure that state
// stays, so the cancel can be tried again.
void FriendService::StartCancelRequest(Friend& entry) {
    CallBool(
        entry, backend::CloudFunctions::CANCEL_ACTION,
        [this](Friend& target) {
            target.CurrentState = FriendState::Normal;
            OnInviteCanceled.Raise(target, true);
            OnListUpdated.Raise();
        },
        [this](Friend& target) { OnInviteCanceled.Raise(target, false); });
}

}  // namespace social
