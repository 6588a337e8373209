/*
 * Keeps the sign-in provider numbers and the cloud function names in one place; the compiler
 * cannot check these strings against the server, so a misspelt one shows only when it is called.
 */
#pragma once

namespace backend {

// Numbered one lower than AccountService::ThirdPartyStates: a plain cast would turn Facebook (1)
// into Google there.
enum class ThirdPartyTypes { Google = 0, Facebook = 1 };

// Names of the title's cloud functions.
struct CloudFunctions {
    static constexpr const char* FRIEND_ADD = "AddFriend";
    static constexpr const char* FRIEND_REMOVE = "RemoveFriend";
    static constexpr const char* FRIEND_INVITE = "InviteFriend";
    static constexpr const char* FRIEND_ACCEPT = "AcceptFriend";
    static constexpr const char* FRIEND_DECLINE = "DeclineFriend";
    static constexpr const char* INVITE_ACCEPT = "AcceptInvite";
    static constexpr const char* INVITE_DECLINE = "DeclineInvite";
    static constexpr const char* CANCEL_ACTION = "CancelAction";
    static constexpr const char* MATCH_ACTION = "MatchAction";
    static constexpr const char* MATCH_TIMEOUT = "MatchTimeout";
    static constexpr const char* MATCH_LEAVE = "MatchLeave";
    static constexpr const char* MATCH_PREPARE = "PrepareMatchSafe";
    static constexpr const char* MATCH_RECORD = "GetMatchRecord";
};

}  // namespace backend
