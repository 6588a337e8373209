#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace social {

// The relation with one entry of the friend list, seen from the player's side.
enum class FriendState : int32_t {
    Normal = 0,
    RequestAccepted = 1,
    RequestDeclined = 2,
    InviteAccepted = 3,
    InviteDeclined = 4,
    Requested = 5,  // incoming friend request
    Invited = 6,    // incoming match invitation
    Request = 7,    // own friend request waits
    Invite = 8      // own match invitation waits
};

// "Normal", "RequestAccepted", ...; "Unknown" for a value outside the enumeration.
const char* FriendStateName(FriendState state);

// The relation tags the friend functions write on a list entry.
struct FriendTags {
    static constexpr const char* NORMAL = "Normal";
    static constexpr const char* ADD = "Add";
    static constexpr const char* ADD_WAIT = "AddWait";
    static constexpr const char* ADD_ACCEPT = "AddAccept";
    static constexpr const char* ADD_DECLINE = "AddDecline";
    static constexpr const char* INVITE = "Invite";
    static constexpr const char* INVITE_WAIT = "InviteWait";
    static constexpr const char* INVITE_ACCEPT = "InviteAccept";
    static constexpr const char* INVITE_DECLINE = "InviteDecline";
};

// One entry of the friend list. The service owns it; screens and events see references.
struct Friend {
    // Answered by a search that found nobody; never sent to the backend.
    static constexpr const char* INVALID_ID = "INVALID";

    Friend() = default;
    Friend(std::string id, std::string name, FriendState state = FriendState::Normal,
           bool online = false, bool inMatch = false)
        : PlayFabId(std::move(id)),
          DisplayName(std::move(name)),
          CurrentState(state),
          IsOnline(online),
          InMatch(inMatch) {}

    std::string PlayFabId;
    std::string DisplayName;
    FriendState CurrentState = FriendState::Normal;
    bool IsOnline = false;
    bool IsRunning = false;  // an operation on this friend is out at the backend
    bool InMatch = false;
    int64_t Score = -1;
    int64_t Rank = -1;
    std::string avatarSelection;
    int badgeSelection = 0;

    bool IsAwaiting() const {
        return CurrentState == FriendState::Request || CurrentState == FriendState::Invite;
    }
    bool IsIncoming() const {
        return CurrentState == FriendState::Requested || CurrentState == FriendState::Invited;
    }
    bool IsNormal() const {
        return CurrentState == FriendState::Normal ||
               CurrentState == FriendState::RequestAccepted ||
               CurrentState == FriendState::InviteAccepted ||
               CurrentState == FriendState::InviteDeclined;
    }
};

}  // namespace social
