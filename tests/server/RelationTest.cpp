// The friend relation as a value: which calls each state allows and what each side sees.
#include <gtest/gtest.h>

#include "social/Relation.h"

namespace {

using server::social::Change;
using server::social::Decide;
using server::social::FriendCall;
using server::social::FriendOp;
using server::social::kInviteLifetimeMs;
using server::social::TagsFor;
using server::store::FriendLink;
using server::store::FriendRelation;
using server::store::InviteState;

// Requester, inviter and caller are given as 0 or 1, the position of the player in this pair.
const std::array<std::string, 2> kPair{"AAAA", "BBBB"};
// The time is handed to Decide and TagsFor as an argument, so the ages in these tests are exact
// and do not depend on the clock.
constexpr server::store::UnixMs kNow = 1'700'000'000'000;

// The link keeps its default value, which stands for a request still waiting for an answer.
FriendRelation Requested(int by) {
    FriendRelation r;
    r.players = kPair;
    r.requester = by;
    return r;
}
// Player 0 stays recorded as the one who asked, which decides who sees the notice once the request
// is accepted.
FriendRelation Friends() {
    auto r = Requested(0);
    r.link = FriendLink::Friends;
    return r;
}
// The age is how many milliseconds before kNow the invitation was sent. An age of
// kInviteLifetimeMs + 1 is therefore just past its lifetime, although the state still says
// Pending.
FriendRelation Invited(int by, server::store::UnixMs age = 0) {
    auto r = Friends();
    r.invite = InviteState::Pending;
    r.inviter = by;
    r.ruleSet = "English";
    r.inviteSent = kNow - age;
    return r;
}
// Player 0 asked, so player 1 is the one who declined.
FriendRelation Declined() {
    auto r = Requested(0);
    r.link = FriendLink::Declined;
    return r;
}

struct Refusal {
    const char* what;
    // Empty when the two players have no relation at all, which differs from a declined one.
    std::optional<FriendRelation> relation;
    FriendOp op;
    int caller;
};

TEST(RelationTest, EveryCallTheRelationDoesNotAllowIsRefused) {
    // Many calls are refused only because of who makes them: a request or an invitation cannot be
    // answered by its sender, and only its sender can cancel it. The others fail because the
    // relation is in the wrong state or the invitation has expired.
    const Refusal cases[] = {
        {"remove without relation", std::nullopt, FriendOp::Remove, 0},
        {"accept a request never sent", std::nullopt, FriendOp::AcceptFriend, 1},
        {"decline a request never sent", std::nullopt, FriendOp::DeclineFriend, 1},
        {"invite without relation", std::nullopt, FriendOp::Invite, 0},
        {"accept an invitation never sent", std::nullopt, FriendOp::AcceptInvite, 1},
        {"cancel without relation", std::nullopt, FriendOp::CancelAction, 0},
        {"accept the own request", Requested(0), FriendOp::AcceptFriend, 0},
        {"decline the own request", Requested(0), FriendOp::DeclineFriend, 0},
        {"add again while asked", Requested(1), FriendOp::Add, 0},
        {"invite before being friends", Requested(0), FriendOp::Invite, 0},
        {"add a friend again", Friends(), FriendOp::Add, 1},
        {"accept a request of friends", Friends(), FriendOp::AcceptFriend, 1},
        {"accept an invitation never sent", Friends(), FriendOp::AcceptInvite, 1},
        {"cancel without invitation", Friends(), FriendOp::CancelAction, 0},
        {"accept the own invitation", Invited(0), FriendOp::AcceptInvite, 0},
        {"decline the own invitation", Invited(0), FriendOp::DeclineInvite, 0},
        {"cancel the other's invitation", Invited(0), FriendOp::CancelAction, 1},
        {"cancel the other's request", Requested(1), FriendOp::CancelAction, 0},
        {"accept an expired invitation", Invited(0, kInviteLifetimeMs + 1), FriendOp::AcceptInvite,
         1},
        {"the decliner removes", Declined(), FriendOp::Remove, 1},
        {"the decliner invites", Declined(), FriendOp::Invite, 1},
        {"the declined one accepts", Declined(), FriendOp::AcceptFriend, 0},
    };
    for (const auto& c : cases) {
        // The rule set is passed with every operation, also with those that have no use for it.
        auto change = Decide(c.relation, kPair, FriendCall{c.op, c.caller, kNow, "Brazilian"});
        EXPECT_EQ(change.kind, Change::Kind::Refused) << c.what;
    }
}

struct Seen {
    const char* what;
    FriendRelation relation;
    // Without a value the player sees no entry for the other one, as the decliner of a request
    // does.
    std::optional<std::vector<std::string>> first, second;
};

TEST(RelationTest, EachSideSeesItsOwnTags) {
    using Tags = std::vector<std::string>;
    // This must match the age of 1000 given to Invited below, since the tags of a live invitation
    // carry the time it was sent.
    const std::string sent = std::to_string(kNow - 1000);
    auto accepted = Friends();
    // The notice hangs on this flag and not on the link: plain friends are Normal on both sides,
    // and with the flag the requester sees AddAccept.
    accepted.requestAccepted = true;
    auto answered = Invited(1, 1000);
    answered.invite = InviteState::Accepted;
    auto refused = Invited(1, 1000);
    refused.invite = InviteState::Declined;
    // In the invitation cases player 1 invites, so player 0 gets the Invite tag and player 1 the
    // InviteWait tag. An expired invitation shows as Normal although it is still stored as
    // Pending, because its age is worked out from the time passed in. An accepted invitation keeps
    // its rule set as a second tag, a declined one drops it.
    const Seen cases[] = {
        {"a waiting request", Requested(0), Tags{"AddWait"}, Tags{"Add"}},
        {"friends", Friends(), Tags{"Normal"}, Tags{"Normal"}},
        {"an accepted request", accepted, Tags{"AddAccept"}, Tags{"Normal"}},
        {"a declined request", Declined(), Tags{"AddDecline"}, std::nullopt},
        {"a live invitation", Invited(1, 1000), Tags{"Invite_" + sent, "English"},
         Tags{"InviteWait_" + sent, "English"}},
        {"an expired invitation", Invited(1, kInviteLifetimeMs + 1), Tags{"Normal"},
         Tags{"Normal"}},
        {"an accepted invitation", answered, Tags{"InviteAccept", "English"},
         Tags{"InviteAccept", "English"}},
        {"a declined invitation", refused, Tags{"InviteDecline"}, Tags{"InviteDecline"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TagsFor(c.relation, 0, kNow), c.first) << c.what;
        EXPECT_EQ(TagsFor(c.relation, 1, kNow), c.second) << c.what;
    }
}

TEST(RelationTest, InvitationsCrossingEachOtherAreAcceptedUnderTheFirstOnesRuleSet) {
    // Player 1 invited under English one second earlier and player 0 now invites under Brazilian.
    // The second call acts as an acceptance: the result is 2 instead of the 1 of a new invitation,
    // and inviter and rule set stay those of the first.
    auto change =
        Decide(Invited(1, 1000), kPair, FriendCall{FriendOp::Invite, 0, kNow, "Brazilian"});
    ASSERT_EQ(change.kind, Change::Kind::Save);
    EXPECT_EQ(change.inviteResult, 2);
    EXPECT_EQ(change.relation.invite, InviteState::Accepted);
    EXPECT_EQ(change.relation.inviter, 1);
    EXPECT_EQ(change.relation.ruleSet, "English");
}

TEST(RelationTest, AnInvitationEndsTheAcceptanceNoticeAndAWithdrawnOneLeavesFriends) {
    auto accepted = Friends();
    accepted.requestAccepted = true;
    auto invited = Decide(accepted, kPair, FriendCall{FriendOp::Invite, 0, kNow, "English"});
    ASSERT_EQ(invited.inviteResult, 1);
    // The relation from the first decision is fed into the second one. If the acceptance flag
    // outlived both, player 0 would see AddAccept again here instead of Normal.
    auto withdrawn = Decide(invited.relation, kPair, FriendCall{FriendOp::CancelAction, 0, kNow});
    ASSERT_EQ(withdrawn.kind, Change::Kind::Save);
    EXPECT_EQ(TagsFor(withdrawn.relation, 0, kNow), std::vector<std::string>{"Normal"});
    EXPECT_EQ(TagsFor(withdrawn.relation, 1, kNow), std::vector<std::string>{"Normal"});
}

}  // namespace
