/*
 * Ties a fixed table of script names to friend operations that share one handler. The handler
 * reads the target and, for an invitation, the rule set, then lets the friends object act in the
 * name of the logged-in caller. Registering and unregistering walk the same table, so a row added
 * there is covered by both.
 */
#include "title/FriendFunctions.h"

#include "title/Params.h"

namespace server::title {

using nlohmann::json;
using social::FriendOp;

namespace {

constexpr std::pair<const char*, FriendOp> kFunctions[] = {
    {"AddFriend", FriendOp::Add},
    {"RemoveFriend", FriendOp::Remove},
    {"AcceptFriend", FriendOp::AcceptFriend},
    {"DeclineFriend", FriendOp::DeclineFriend},
    {"InviteFriend", FriendOp::Invite},
    {"AcceptInvite", FriendOp::AcceptInvite},
    {"DeclineInvite", FriendOp::DeclineInvite},
    {"CancelAction", FriendOp::CancelAction},
};

json Call(social::Friends& friends, FriendOp op, const ScriptContext& context,
          const json& parameter) {
    // Without this check a null or a list would be reported as a missing targetPlayerId, since a
    // lookup in a non-object finds nothing.
    if (!parameter.is_object())
        throw BadParam("FunctionParameter", "must be an object");
    Params p(parameter);
    auto target = p.String("targetPlayerId", 1, 64);
    // An invitation replies with the very value Act returns; the other operations reply only
    // whether it was nonzero.
    if (op != FriendOp::Invite)
        return json{{"result", friends.Act(op, context.caller.playFabId, target) != 0}};
    auto ruleSet = p.String("ruleSet", 1, 32);
    if (!rules::ParseRuleSet(ruleSet))
        throw BadParam("ruleSet", "must be Brazilian or English");
    return json{{"result", friends.Act(op, context.caller.playFabId, target, ruleSet)}};
}

}  // namespace

void RegisterFriendFunctions(CloudScript& scripts, social::Friends& friends) {
    for (const auto& [name, op] : kFunctions) {
        const FriendOp which = op;  // clang does not capture structured bindings
        // The lambda keeps a reference to friends, so friends must outlive the registration or be
        // unregistered first.
        scripts.Register(name, [&friends, which](const ScriptContext& c, const json& p) {
            return Call(friends, which, c, p);
        });
    }
}

void UnregisterFriendFunctions(CloudScript& scripts) {
    // An empty function keeps the name known: Find then answers Unavailable, not Unknown.
    for (const auto& function : kFunctions)
        scripts.Register(function.first, nullptr);
}

}  // namespace server::title
