#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/Store.h"

// The friend relation of one pair as a value: what each side sees of it and what each friend
// function makes of it. Nothing here touches the store or a clock.
namespace server::social {

using store::FriendRelation;
using store::UnixMs;

// How long an invitation may be answered, and how long an accepted one may start its match.
constexpr UnixMs kInviteLifetimeMs = 180 * 1000;

enum class FriendOp {
    Add,
    Remove,
    AcceptFriend,
    DeclineFriend,
    Invite,
    AcceptInvite,
    DeclineInvite,
    CancelAction
};

// One call of a friend function: the caller's index in the pair, the time and, for an
// invitation, its rule set.
struct FriendCall {
    FriendOp op = FriendOp::Add;
    int caller = 0;
    UnixMs now = 0;
    std::string ruleSet;
};

// What a call does to the relation. Refused changes nothing.
struct Change {
    enum class Kind { Refused, Save, Delete };
    Kind kind = Kind::Refused;
    FriendRelation relation;
    int inviteResult = 0;  // InviteFriend: 1 waits, 2 accepted at once
};

// The pair as a relation's players are ordered, and the caller's index in it.
std::array<std::string, 2> PairOf(const std::string& a, const std::string& b);
int IndexIn(const std::array<std::string, 2>& pair, const std::string& player);

// The relation after the call; current is none when the pair has no relation yet (pair names
// the two players then).
Change Decide(const std::optional<FriendRelation>& current, const std::array<std::string, 2>& pair,
              const FriendCall& call);

// The relation tags the viewer's friend list shows; none when the viewer has no entry.
std::optional<std::vector<std::string>> TagsFor(const FriendRelation& relation, int viewer,
                                                UnixMs now);

// An invitation still waiting for its answer.
bool LiveInvitation(const FriendRelation& relation, UnixMs now);

}  // namespace server::social
