/*
 * Holds the rules that place a friend in a section and give that section its events, buttons and
 * labels. GetState turns the friend's state into a ViewState, which EventsOf and ActionsOf take as
 * their key; LabelKeyOf then names the text for an action. The functions keep no state, so equal
 * input gives equal results.
 */
#include "ui/friends/FriendSections.h"

#include <stdexcept>
#include <string>

namespace ui {

using social::FriendState;

ViewState GetState(const social::Friend& entry) {
    switch (entry.CurrentState) {
        case FriendState::RequestDeclined:
            return ViewState::Invisible;
        case FriendState::Requested:
            return ViewState::IncomingRequest;
        case FriendState::Invited:
            return ViewState::Invite;
        // Both wait for the other player's answer, so they share a section and its single Withdraw
        // button.
        case FriendState::Request:
        case FriendState::Invite:
            return ViewState::OutgoingRequest;
        case FriendState::Normal:
        // Once a request or invitation has been answered, the friend is listed by presence again.
        case FriendState::RequestAccepted:
        case FriendState::InviteAccepted:
        case FriendState::InviteDeclined:
            // Tested before IsOnline, so a friend who is online and in a match is listed under
            // InMatch only.
            if (entry.InMatch)
                return ViewState::InMatch;
            return entry.IsOnline ? ViewState::Online : ViewState::Offline;
    }
    // The switch has no default, so only a value outside the named states gets here.
    throw std::invalid_argument("No section for friend state " +
                                std::to_string(static_cast<int>(entry.CurrentState)));
}

SectionEvents EventsOf(ViewState section) {
    switch (section) {
        case ViewState::Invite:
            return {"HasMatchInvite", "NoMatchInvite"};
        case ViewState::Online:
            return {"HasFriendsOnline", "NoFriendsOnline"};
        case ViewState::Offline:
            return {"HasFriendsOffline", "NoFriendsOffline"};
        case ViewState::InMatch:
            return {"HasInMatch", "NoInMatch"};
        case ViewState::IncomingRequest:
            return {"HasIncomingRequest", "NoIncomingRequest"};
        case ViewState::OutgoingRequest:
            return {"HasOutgoingRequest", "NoOutgoingRequest"};
        case ViewState::Invisible:
            break;
    }
    return {"", ""};
}

// The position in the array is the button's position, and None fills the unused places at the end.
std::array<EntryAction, 3> ActionsOf(ViewState section) {
    using A = EntryAction;
    switch (section) {
        case ViewState::Invite:
            return {A::AcceptInvite, A::DeclineInvite, A::None};
        case ViewState::Online:
            return {A::InviteBrazilian, A::InviteEnglish, A::Remove};
        case ViewState::IncomingRequest:
            return {A::AcceptRequest, A::DeclineRequest, A::None};
        case ViewState::OutgoingRequest:
            return {A::Withdraw, A::None, A::None};
        // Only an Online friend can be invited to a match; in these two sections removal is the
        // one action offered.
        case ViewState::Offline:
        case ViewState::InMatch:
            return {A::Remove, A::None, A::None};
        case ViewState::Invisible:
            break;
    }
    return {A::None, A::None, A::None};
}

const char* LabelKeyOf(EntryAction action) {
    switch (action) {
        case EntryAction::AcceptInvite:
        case EntryAction::AcceptRequest:
            return "btn_accept";
        case EntryAction::DeclineInvite:
        case EntryAction::DeclineRequest:
            return "btn_decline";
        case EntryAction::InviteBrazilian:
            return "btn_invite_brazilian";
        case EntryAction::InviteEnglish:
            return "btn_invite_english";
        case EntryAction::Withdraw:
            return "btn_withdraw";
        case EntryAction::Remove:
            return "btn_remove";
        case EntryAction::None:
            break;
    }
    return "";
}

}  // namespace ui
