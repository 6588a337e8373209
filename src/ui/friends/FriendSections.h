#pragma once

#include <array>

#include "social/FriendTypes.h"

namespace ui {

// The sections of the friend list, in the order they are shown.
enum class ViewState : int {
    Invite = 0,
    Online = 1,
    Offline = 2,
    InMatch = 3,
    IncomingRequest = 4,
    OutgoingRequest = 5,
    Invisible = 6
};

inline constexpr int kSectionCount = 6;

// The section a friend is listed in; a declined request of the player's is not listed.
// Throws std::invalid_argument for a state outside the enumeration.
ViewState GetState(const social::Friend& entry);

// The interface events that tell a section is filled or empty ("HasMatchInvite" /
// "NoMatchInvite", ...).
struct SectionEvents {
    const char* filled;
    const char* empty;
};
SectionEvents EventsOf(ViewState section);

// What a section's entry buttons do, left to right (none: the button is hidden).
enum class EntryAction {
    None,
    AcceptInvite,
    DeclineInvite,
    InviteBrazilian,
    InviteEnglish,
    AcceptRequest,
    DeclineRequest,
    Withdraw,
    Remove
};
std::array<EntryAction, 3> ActionsOf(ViewState section);
// The localization key of the action's button label.
const char* LabelKeyOf(EntryAction action);

}  // namespace ui
