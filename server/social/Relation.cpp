/*
 * Holds the rules of a friend relation as functions without side effects: Decide maps the current
 * relation and a call to a refusal, a relation to save or a deletion, and TagsFor maps a relation
 * to what one of its players sees. Players are indices 0 and 1 into the ordered pair, so 1 minus
 * an index is the other player. The rules work on copies; storing the outcome is up to the caller.
 * Expiry is worked out from the time passed in, and an expired invitation stays stored as pending.
 */
#include "social/Relation.h"

namespace server::social {

using store::FriendLink;
using store::InviteState;

namespace {

Change Refuse() {
    return {};
}

Change Save(FriendRelation relation, int inviteResult = 0) {
    return {Change::Kind::Save, std::move(relation), inviteResult};
}

Change Drop(const FriendRelation& relation) {
    return {Change::Kind::Delete, relation, 0};
}

bool RequestFrom(const FriendRelation& r, int player) {
    return r.link == FriendLink::Requested && r.requester == player;
}

// An invitation leaves no trace of an earlier one, and ends the acceptance notice.
void StartInvitation(FriendRelation& r, const FriendCall& call) {
    r.requestAccepted = false;
    r.invite = InviteState::Pending;
    r.inviter = call.caller;
    r.ruleSet = call.ruleSet;
    r.inviteSent = call.now;
    r.inviteAnswered = 0;
    r.matchCreated = false;
}

// The time set here starts the period in which the match may be created.
void Answer(FriendRelation& r, InviteState answer, UnixMs now) {
    r.invite = answer;
    r.inviteAnswered = now;
}

Change Add(const std::optional<FriendRelation>& current, const std::array<std::string, 2>& pair,
           const FriendCall& call) {
    // An open request blocks a new one from either side, so adding back does not accept it. After
    // a decline either player may ask, and the new relation starts from scratch with the caller as
    // requester.
    if (current && current->link != FriendLink::Declined)
        return Refuse();
    FriendRelation r;
    r.players = pair;
    r.requester = call.caller;
    return Save(r);
}

// A declined request is seen by its sender only.
bool Sees(const FriendRelation& r, int viewer) {
    return r.link != FriendLink::Declined || r.requester == viewer;
}

Change Invite(FriendRelation r, const FriendCall& call) {
    if (r.link != FriendLink::Friends)
        return Refuse();
    // If player 0 invites under rule set A and player 1 then invites under B, the result is an
    // accepted invitation with inviter 0 and rule set A. An expired invitation, or the caller's
    // own, is replaced by a new one instead.
    if (LiveInvitation(r, call.now) && r.inviter != call.caller) {
        // Both invited each other: the one already waiting is taken, under its rule set.
        Answer(r, InviteState::Accepted, call.now);
        return Save(r, 2);
    }
    StartInvitation(r, call);
    return Save(r, 1);
}

Change AnswerInvitation(FriendRelation r, const FriendCall& call, InviteState answer) {
    // Only the invited player can answer, and only before expiry.
    if (!LiveInvitation(r, call.now) || r.inviter == call.caller)
        return Refuse();
    Answer(r, answer, call.now);
    return Save(r);
}

// Takes back whatever the caller has open: a friend request deletes the whole relation, an
// invitation leaves the friendship in place. An expired invitation can be cancelled too, since
// only its pending state is checked.
Change Cancel(FriendRelation r, const FriendCall& call) {
    if (RequestFrom(r, call.caller))
        return Drop(r);
    if (r.link != FriendLink::Friends || r.invite != InviteState::Pending ||
        r.inviter != call.caller)
        return Refuse();
    r.invite = InviteState::None;
    return Save(r);
}

Change AnswerRequest(FriendRelation r, const FriendCall& call, bool accept) {
    if (!RequestFrom(r, 1 - call.caller))
        return Refuse();
    // A declined request is kept, not deleted, so that its sender can be shown the refusal.
    r.link = accept ? FriendLink::Friends : FriendLink::Declined;
    r.requestAccepted = accept;
    return Save(r);
}

std::vector<std::string> InvitationTags(const FriendRelation& r, int viewer, UnixMs now) {
    switch (r.invite) {
        case InviteState::Pending:
            // An expired invitation falls through to the plain friendship tags.
            if (!LiveInvitation(r, now))
                break;
            return {
                (r.inviter == viewer ? "InviteWait_" : "Invite_") + std::to_string(r.inviteSent),
                r.ruleSet};
        // Shown to both players, and with no time limit: the tag stays until a new invitation
        // replaces the state.
        case InviteState::Accepted:
            return {"InviteAccept", r.ruleSet};
        case InviteState::Declined:
            return {"InviteDecline"};
        case InviteState::None:
            break;
    }
    // The requester sees the acceptance until the first invitation clears the flag.
    return {r.requestAccepted && r.requester == viewer ? "AddAccept" : "Normal"};
}

}  // namespace

// Gives the same pair for both argument orders: ("b", "a") and ("a", "b") both become {"a", "b"}.
// Locks and searches for a relation rely on it.
std::array<std::string, 2> PairOf(const std::string& a, const std::string& b) {
    return a < b ? std::array<std::string, 2>{a, b} : std::array<std::string, 2>{b, a};
}

// A player outside the pair also yields 0, so callers must pass one of the two.
int IndexIn(const std::array<std::string, 2>& pair, const std::string& player) {
    return pair[1] == player ? 1 : 0;
}

bool LiveInvitation(const FriendRelation& r, UnixMs now) {
    // An invitation aged exactly kInviteLifetimeMs is still live.
    return r.invite == InviteState::Pending && now - r.inviteSent <= kInviteLifetimeMs;
}

Change Decide(const std::optional<FriendRelation>& current, const std::array<std::string, 2>& pair,
              const FriendCall& call) {
    // Handled first because it alone works without an existing relation, and because the player
    // who declined may add although the relation is hidden from him.
    if (call.op == FriendOp::Add)
        return Add(current, pair, call);
    if (!current || !Sees(*current, call.caller))
        return Refuse();
    switch (call.op) {
        case FriendOp::Remove:
            // Works in every state the caller can see, so either friend can end the friendship and
            // a receiver can delete an open request.
            return Drop(*current);
        case FriendOp::AcceptFriend:
            return AnswerRequest(*current, call, true);
        case FriendOp::DeclineFriend:
            return AnswerRequest(*current, call, false);
        case FriendOp::Invite:
            return Invite(*current, call);
        case FriendOp::AcceptInvite:
            return AnswerInvitation(*current, call, InviteState::Accepted);
        case FriendOp::DeclineInvite:
            return AnswerInvitation(*current, call, InviteState::Declined);
        case FriendOp::CancelAction:
            return Cancel(*current, call);
        case FriendOp::Add:
            break;
    }
    return Refuse();
}

// None means the viewer must not see the relation at all.
std::optional<std::vector<std::string>> TagsFor(const FriendRelation& r, int viewer, UnixMs now) {
    const bool own = r.requester == viewer;
    switch (r.link) {
        case FriendLink::Requested:
            return std::vector<std::string>{own ? "AddWait" : "Add"};
        case FriendLink::Declined:
            if (!own)
                return std::nullopt;
            return std::vector<std::string>{"AddDecline"};
        case FriendLink::Friends:
            break;
    }
    return InvitationTags(r, viewer, now);
}

}  // namespace server::social
