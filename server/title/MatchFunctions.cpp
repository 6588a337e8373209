/*
 * Lets scripts prepare a match, play a turn, report a timeout, leave, and read the match's record.
 * The handlers check their members and pass the login's player id with the match id to the matches
 * object. Four of them run inside a shared wrapper that reads the match again afterwards and
 * updates the caller's presence; the record's handler is registered without it. The registered
 * functions hold matches and presence by reference, so both must outlive them.
 */
#include "title/MatchFunctions.h"

#include "title/Params.h"

namespace server::title {

using nlohmann::json;

namespace {

// The same limit as GetSharedGroupData puts on SharedGroupId; both ids end up in Matches::Read, so
// keep the two equal.
constexpr size_t kMaxMatchId = 200;
constexpr size_t kMaxTurnText = 64;  // twelve squares and their separators

// Null is refused too, as each function here needs a MatchID. The wrapper in
// RegisterMatchFunctions also relies on this: it calls parameter.value, which throws on anything
// but an object.
const json& Members(const json& parameter) {
    if (!parameter.is_object())
        throw BadParam("FunctionParameter", "must be an object");
    return parameter;
}

json Result(bool result) {
    return json{{"result", result}};
}

// A text member, or empty when it is missing or not a short text: such a turn is refused.
std::string TurnText(const Params& p, const std::string& name) {
    auto v = p.Find(name);
    // No BadParam here: the call still reaches Action, and the client gets an ordinary result. The
    // type test must stay ahead of get_ref, which throws for a value that is not a string.
    if (!v || !v->is_string() || v->get_ref<const std::string&>().size() > kMaxTurnText)
        return "";
    return v->get<std::string>();
}

json PrepareMatchSafe(match::Matches& matches, const ScriptContext& context,
                      const json& parameter) {
    Params p(Members(parameter));
    auto id = p.String("MatchID", 1, kMaxMatchId);
    // Still checked for older clients; a friend match takes its invitation's rule set.
    if (auto name = p.OptionalString("RuleSet", 32); name && !rules::ParseRuleSet(*name))
        throw BadParam("RuleSet", "must be Brazilian or English");
    // NotMember is the one outcome treated as an error; any other is answered with true.
    if (matches.Prepare(context.caller.playFabId, id) == match::Matches::PrepareResult::NotMember)
        throw TitleError(ErrorCode::NotAuthorized, "Only a member can prepare the match");
    return Result(true);
}

json MatchAction(match::Matches& matches, const ScriptContext& context, const json& parameter) {
    Params p(Members(parameter));
    auto id = p.String("MatchID", 1, kMaxMatchId);
    return Result(
        matches.Action(context.caller.playFabId, id, TurnText(p, "Source"), TurnText(p, "Target")));
}

json MatchTimeout(match::Matches& matches, const ScriptContext& context, const json& parameter) {
    Params p(Members(parameter));
    return Result(matches.Timeout(context.caller.playFabId, p.String("MatchID", 1, kMaxMatchId)));
}

json MatchLeave(match::Matches& matches, const ScriptContext& context, const json& parameter) {
    Params p(Members(parameter));
    auto id = p.String("MatchID", 1, kMaxMatchId);
    auto ended = p.String("Ended", 1, 1);
    // The flag comes as text of exactly one byte. "true" has already been refused as too long, and
    // "2" is refused here, so the comparison below has just two cases.
    if (ended != "0" && ended != "1")
        throw BadParam("Ended", "must be \"0\" or \"1\"");
    return Result(matches.Leave(context.caller.playFabId, id, ended == "1"));
}

// The record of the caller's match: its turns as he sees the board, and how it ended. "result"
// is true once the match has ended.
json GetMatchRecord(match::Matches& matches, const ScriptContext& context, const json& parameter) {
    Params p(Members(parameter));
    auto game = matches.GameOf(context.caller.playFabId, p.String("MatchID", 1, kMaxMatchId));
    if (!game)
        throw TitleError(ErrorCode::NotAuthorized, "Only a member can read the match's record");
    // Starts as an array so that a match without turns replies [] and not null.
    json turns = json::array();
    for (const auto& turn : game->turns)
        turns.push_back({{"Source", turn.source}, {"Target", turn.target}});
    return json{{"result", game->ended},        {"RuleSet", rules::RuleSetName(game->ruleSet)},
                {"StartPlayer", game->starter}, {"Winner", game->winner},
                {"Ended", game->endedAt},       {"Turns", std::move(turns)}};
}

}  // namespace

// GetSharedGroupData calls this as well, so reading the data of a running match is a sign of life
// just as a turn is.
void NoteMatchPresence(social::Presence& presence, const std::string& caller,
                       const match::Matches::Group& group, store::UnixMs now) {
    if (group.running)
        presence.InMatch(caller, now);
    else
        presence.LeftMatch(caller);
}

void RegisterMatchFunctions(CloudScript& scripts, match::Matches& matches,
                            social::Presence& presence, match::Clock clock) {
    using Handler = json (*)(match::Matches&, const ScriptContext&, const json&);
    // Only handlers that should touch the caller's presence belong in this table, as the loop
    // wraps each of them in the same way.
    const std::pair<const char*, Handler> functions[] = {{"PrepareMatchSafe", &PrepareMatchSafe},
                                                         {"MatchAction", &MatchAction},
                                                         {"MatchTimeout", &MatchTimeout},
                                                         {"MatchLeave", &MatchLeave}};
    for (const auto& function : functions) {
        // Captured by value: clang does not capture structured bindings.
        const Handler handler = function.second;
        scripts.Register(function.first, [&matches, &presence, clock, handler](
                                             const ScriptContext& context, const json& parameter) {
            // The handler runs first for two reasons: a refusal throws past the presence update,
            // and when the call ends the match, the read below already sees the new state.
            auto result = handler(matches, context, parameter);
            const auto& caller = context.caller.playFabId;
            // The handler has by now required MatchID to be a string, so value() cannot fail on
            // its type. If there is no group to read, the presence stays as it was.
            if (auto group = matches.Read(caller, parameter.value("MatchID", "")))
                NoteMatchPresence(presence, caller, *group, clock());
            return result;
        });
    }
    // Reading the record of a match says nothing about being in it.
    scripts.Register("GetMatchRecord",
                     [&matches](const ScriptContext& context, const json& parameter) {
                         return GetMatchRecord(matches, context, parameter);
                     });
}

}  // namespace server::title
