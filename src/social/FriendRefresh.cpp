/*
 * Keeps the friend list in step with the backend by polling. Loop asks for the list and sets the
 * timer for its next turn; the answer goes through ParseUpdate, which compares each listed friend
 * with the stored entry, raises events for the differences and then drops entries no longer
 * listed. UpdateDone holds back a second request while one is out, and generation_ voids answers
 * that belong to an earlier account.
 */
#include <algorithm>

#include "backend/AccountService.h"
#include "backend/CastHelper.h"
#include "backend/PlayFabExceptions.h"
#include "backend/PlayFabService.h"
#include "backend/PlayerLookupCommands.h"
#include "engine/Log.h"
#include "social/FriendService.h"
#include "social/FriendTags.h"

// The friend list refresh: the update loop, and turning each backend list into state changes
// and events.
namespace social {

namespace {
// Returns a reference, so a friend without a profile needs an empty list that outlives the call.
const std::vector<std::string>& ProfileTags(const backend::FriendInfo& info) {
    static const std::vector<std::string> none;
    return info.Profile ? info.Profile->Tags : none;
}
}  // namespace

// Runner doubles as the "loop is on" mark: a second start would leave two timers going with one
// handle to cancel them. Starting without a login throws instead of logging.
void FriendService::StartUpdate() {
    if (Runner) {
        engine::Log::Warning("FriendService: Update already running");
        return;
    }
    if (!account_.IsLoggedIn())
        throw backend::NotLoggedinException("Cant update friend list without account");
    engine::Log::Info("Start FriendSystem updates");
    Loop();
}

void FriendService::StopUpdate() {
    if (!Runner) {
        engine::Log::Warning("FriendSystem: No update loop running");
        return;
    }
    // This ends the polling but not a request already sent: its answer is still parsed when it
    // comes.
    queue_.Timers().Cancel(*Runner);
    Runner.reset();
    engine::Log::Info("Stop FriendSystem updates");
}

void FriendService::Loop() {
    RequestUpdate();
    // Each turn stores the handle of the newest timer, which StopUpdate and the destructor cancel.
    // The timer is set even when RequestUpdate skipped its turn, so a slow answer does not end the
    // loop. A frequency of 2500 is passed on as 2.5.
    Runner = queue_.Timers().After(Settings.UpdateFrequency / 1000.0, [this] { Loop(); });
}

void FriendService::RequestUpdate() {
    if (!UpdateDone) {
        engine::Log::Warning("FriendService: Request still running");
        return;
    }
    UpdateDone = false;
    auto command = std::make_shared<backend::GetFriendList>();
    const uint64_t generation = generation_;
    command->UserSuccess = [this, alive = alive_, generation](const Result& result) {
        if (!*alive || generation != generation_)
            return;
        // Whatever the list holds, the next refresh may run.
        UpdateDone = true;
        // A std::exception from reading the list ends here with a log line. UpdateDone is already
        // true by then, so the next turn can ask again.
        try {
            if (auto list = backend::CastHelper::Get<backend::GetFriendsListResult>(result))
                ParseUpdate(*list);
        } catch (const std::exception& ex) {
            engine::Log::Error(std::string("FriendService: refresh failed: ") + ex.what());
        }
    };
    command->UserErrorCallback = [this, alive = alive_, generation](const backend::PlayFabError&,
                                                                    bool retry) {
        // With retry set the request is still under way, so UpdateDone stays false until a final
        // answer.
        if (*alive && generation == generation_ && !retry)
            UpdateDone = true;
    };
    queue_.Request(command);
}

void FriendService::ParseUpdate(const backend::GetFriendsListResult& list) {
    firstResult = true;
    std::vector<std::string> seen;
    bool changed = false;
    // ParseEntry stands left of the || on purpose: the other way round, the first change would
    // short-circuit the rest, and unparsed friends would be missing from seen and be removed
    // below. RemoveUnseen comes first in its condition for the same reason.
    for (const backend::FriendInfo& info : list.Friends)
        changed = ParseEntry(info, seen) || changed;
    if (RemoveUnseen(seen) || changed)
        OnListUpdated.Raise();
}

// One backend entry; true when it changed anything.
bool FriendService::ParseEntry(const backend::FriendInfo& info, std::vector<std::string>& seen) {
    const std::string& id = info.FriendPlayFabId;
    if (id.empty())
        return false;
    // Noted before the early return for unchanged friends, since RemoveUnseen takes an id missing
    // here as gone.
    seen.push_back(id);
    // Read once, so that the relation and both presence flags are judged at the same moment.
    const int64_t now = Now();
    const FriendState next = ParseInfo(info.Tags, now, Settings.InviteAliveTime);
    const bool online = ParseOnlineState(ProfileTags(info), false, now, Settings.TagAliveTime);
    const bool inMatch = ParseOnlineState(ProfileTags(info), true, now, Settings.TagAliveTime);
    const bool isNew = !HasFriend(id);
    if (isNew) {
        // A new entry is built with the values just parsed, so the comparisons below find no
        // difference and raise no presence events for it. That is why isNew has to be passed along
        // separately.
        FriendData[id] = Friend(id, info.TitleDisplayName, next, online, inMatch);
        dataQueue_.RequestLeaderboard(id);
    }
    Friend& entry = FriendData[id];
    const FriendState stored = entry.CurrentState;
    if (!isNew && stored == next && online == entry.IsOnline && inMatch == entry.InMatch)
        return false;
    const bool wasOnline = entry.IsOnline;
    const bool matchChanged = inMatch != entry.InMatch;
    if (online != entry.IsOnline) {
        // Listeners get the new value as the argument while the entry still holds the old one; the
        // match state below works the same way. The entry is used again afterwards, so a listener
        // must not erase it.
        OnOnlineStateChanged.Raise(entry, online);
        entry.IsOnline = online;
    }
    if (matchChanged) {
        OnMatchStateChanged.Raise(entry, inMatch);
        entry.InMatch = inMatch;
    }
    if (isNew || stored != next) {
        // CurrentState changes after the events, so listeners that read it still see the old
        // relation.
        ApplyTransition(entry, stored, next, isNew, info);
        entry.CurrentState = next;
    } else {
        ApplyPresenceOnly(entry, next, wasOnline, matchChanged);
    }
    return true;
}

void FriendService::ApplyTransition(Friend& entry, FriendState stored, FriendState next, bool isNew,
                                    const backend::FriendInfo& info) {
    using S = FriendState;
    // True while an own request or invitation is unanswered. An incoming one from the same friend
    // counts as consent too: Request turning into Requested raises OnRequestAnswered and then
    // OnAddAnswered, both with true.
    const bool awaiting = stored == S::Request || stored == S::Invite;
    if (awaiting && (next == S::RequestAccepted || next == S::InviteAccepted ||
                     next == S::Requested || next == S::Invited)) {
        engine::Log::Info("FriendService: Request accepted");
        OnRequestAnswered.Raise(entry, true);
        if (next == S::InviteAccepted || next == S::Invited)
            OnInviteAnswered.Raise(entry, true);
        else
            OnAddAnswered.Raise(entry, true);
    } else if (awaiting && (next == S::RequestDeclined || next == S::InviteDeclined)) {
        engine::Log::Info("FriendService: Request declined");
        OnRequestAnswered.Raise(entry, false);
        if (next == S::RequestDeclined)
            OnAddAnswered.Raise(entry, false);
        else
            OnInviteAnswered.Raise(entry, false);
    } else if (awaiting && next == S::Invite) {
        OnInviteAnswered.Raise(entry, false);
    } else if (awaiting) {
        // Normal or Request: nothing to tell.
    } else if ((stored == S::Requested || stored == S::Invited) && !isNew) {
        if (next == S::Normal)
            OnInviteAnswered.Raise(entry, false);
    } else if (next == S::Requested || next == S::Invited) {
        engine::Log::Info("FriendService: Request received");
        OnRequestReceived.Raise(entry);
        // Reached by a new entry as well, though its stored state already equals next; without the
        // isNew test above, a request first seen in this refresh would go untold. The rule set is
        // applied before OnInvited, so its listeners find the inviter's rules in place.
        if (next == S::Invited) {
            hooks_.setRuleSet(ParseRuleSet(info.Tags));
            OnInvited.Raise(entry);
        } else {
            OnAdded.Raise(entry);
        }
    }
}

// The relation stayed; the friend's presence changed. An own invitation to a friend who went
// offline or into a match is withdrawn.
void FriendService::ApplyPresenceOnly(Friend& entry, FriendState next, bool wasOnline,
                                      bool matchChanged) {
    if (next != FriendState::Invite)
        return;
    if (wasOnline && !entry.IsOnline) {
        OnInviteAutoDecline.Raise(entry);
        StartCancelRequest(entry);
    }
    // When the friend went offline and into a match in one refresh, the cancel started above has
    // set IsRunning, which keeps a second one from being sent.
    if (entry.InMatch && matchChanged && !entry.IsRunning) {
        OnInviteAutoDecline.Raise(entry);
        StartCancelRequest(entry);
    }
}

// Entries the backend no longer lists: an own request or invitation was declined by removal,
// anything else was removed. True when any went.
bool FriendService::RemoveUnseen(const std::vector<std::string>& seen) {
    // Ids are gathered first because the events and the erasing must not disturb the walk over the
    // map. An entry with a running call is spared: a friend just added may not be in the backend's
    // list yet.
    std::vector<std::string> gone;
    for (const auto& [id, entry] : FriendData)
        if (std::find(seen.begin(), seen.end(), id) == seen.end() && !entry.IsRunning)
            gone.push_back(id);
    for (const std::string& id : gone) {
        Friend& entry = FriendData[id];
        if (entry.CurrentState == FriendState::Request ||
            entry.CurrentState == FriendState::Invite) {
            OnRequestAnswered.Raise(entry, false);
            if (entry.CurrentState == FriendState::Request)
                OnAddAnswered.Raise(entry, false);
            else
                OnInviteAnswered.Raise(entry, false);
        } else {
            OnRemoved.Raise(entry);
        }
    }
    // Erased after all events are out, so each listener was given an entry still in the list.
    for (const std::string& id : gone)
        FriendData.erase(id);
    return !gone.empty();
}

}  // namespace social
