// Quick-match tickets and the shared data of a match.
#include "title/MatchFunctions.h"
#include "title/TitleApi.h"

namespace server::title {

using nlohmann::json;

namespace {

// The refusal in CreateMatchmakingTicket spells this number out, so change both together.
constexpr int kMaxGiveUpSeconds = 3600;

std::string Queue(const Params& p) {
    auto queue = p.String("QueueName", 1, 64);
    // All three ticket operations get their queue here, so a name without a rule set is refused
    // before the matchmaker sees it.
    if (!match::Matchmaker::QueueRuleSet(queue))
        throw BadParam("QueueName", "names no queue");
    return queue;
}

const char* StatusName(store::TicketStatus status) {
    switch (status) {
        case store::TicketStatus::Matched:
            return "Matched";
        case store::TicketStatus::Canceled:
            return "Canceled";
        // Leaves the switch for the return below, which gives the function a value on every path.
        // With no default case, a compiler can still warn when a status is added and not handled.
        case store::TicketStatus::WaitingForMatch:
            break;
    }
    return "WaitingForMatch";
}

TitleError UnknownTicket() {
    return BadParam("TicketId", "names no ticket of this queue");
}

TitleError OthersTicket() {
    return TitleError(ErrorCode::NotAuthorized, "Only the ticket's owner can use it");
}

}  // namespace

void TitleApi::AddMatchOperations() {
    Add("/Match/CreateMatchmakingTicket", NeedsLogin | Blocks, &TitleApi::CreateMatchmakingTicket);
    Add("/Match/GetMatchmakingTicket", NeedsLogin, &TitleApi::GetMatchmakingTicket);
    Add("/Match/CancelMatchmakingTicket", NeedsLogin | Blocks, &TitleApi::CancelMatchmakingTicket);
    Add("/Client/GetSharedGroupData", NeedsLogin, &TitleApi::GetSharedGroupData);
}

json TitleApi::CreateMatchmakingTicket(Call& call) {
    auto& p = call.params;
    // Creator is only checked against the caller. The ticket itself is made for the player id of
    // the login.
    CheckOwnEntity(Params(p.Object("Creator")).Object("Entity"), call.Caller());
    auto giveUp = p.Find("GiveUpAfterSeconds");
    if (!giveUp || !giveUp->is_number_integer())
        throw BadParam("GiveUpAfterSeconds", "must be a whole number");
    // Read as 64 bits so that the range check sees the number as sent. Read as a 32-bit int,
    // 4294967297 would become 1 and pass. After the check the cast to int loses nothing.
    auto seconds = giveUp->get<std::int64_t>();
    if (seconds < 1 || seconds > kMaxGiveUpSeconds)
        throw BadParam("GiveUpAfterSeconds", "must be 1 to 3600");
    auto queue = Queue(p);
    auto ticket = matchmaker_.Create(call.Caller().playFabId, queue, static_cast<int>(seconds));
    return json{{"TicketId", ticket.id}};
}

json TitleApi::GetMatchmakingTicket(Call& call) {
    auto& p = call.params;
    auto id = p.String("TicketId", 1, 128);
    auto queue = Queue(p);
    // The value is not used, but reading it still refuses anything that is not a boolean.
    p.Bool("EscapeObject", false);
    auto view = matchmaker_.Get(call.Caller().playFabId, id, queue);
    // Both refusals come before view.ticket is read. They differ on purpose: an unknown ticket is
    // a bad parameter, another player's ticket is a missing right.
    if (view.access == match::Matchmaker::Access::Unknown)
        throw UnknownTicket();
    if (view.access == match::Matchmaker::Access::NotOwner)
        throw OthersTicket();
    auto& t = view.ticket;
    json reply = {{"TicketId", t.id}, {"QueueName", t.queue}, {"Status", StatusName(t.status)}};
    // MatchId appears only on a matched ticket and the reason only on a canceled one. A waiting
    // ticket has neither, so the client must look at Status first.
    if (t.status == store::TicketStatus::Matched)
        reply["MatchId"] = t.matchId;
    if (t.status == store::TicketStatus::Canceled)
        reply["CancellationReasonString"] = t.cancelReason;
    return reply;
}

json TitleApi::CancelMatchmakingTicket(Call& call) {
    auto& p = call.params;
    auto id = p.String("TicketId", 1, 128);
    auto queue = Queue(p);
    // Each result but Canceled throws, so the empty reply means that the ticket was canceled. A
    // result added to the enum needs its own case here, or it would fall through and look like
    // success.
    switch (matchmaker_.Cancel(call.Caller().playFabId, id, queue)) {
        case match::Matchmaker::CancelResult::Unknown:
            throw UnknownTicket();
        case match::Matchmaker::CancelResult::NotOwner:
            throw OthersTicket();
        case match::Matchmaker::CancelResult::AlreadyMatched:
            throw TitleError(ErrorCode::MatchmakingTicketAlreadyCompleted,
                             "The ticket is already matched");
        case match::Matchmaker::CancelResult::Canceled:
            break;
    }
    return json::object();
}

json TitleApi::GetSharedGroupData(Call& call) {
    auto& p = call.params;
    auto id = p.String("SharedGroupId", 1, 200);
    bool members = p.Bool("GetMembers", false);
    // The group id is used as a match id, and the login's player id goes with it, so the answer
    // depends on who asks.
    auto group = matches_.Read(call.Caller().playFabId, id);
    if (!group)
        throw TitleError(ErrorCode::NotAuthorized, "Only a member of the group can read it");
    // Must follow the check above, since it dereferences group. A refused reader therefore leaves
    // no presence behind.
    NoteMatchPresence(friends_.Signs(), call.Caller().playFabId, *group, friends_.Now());
    // Starts as an object so that a group without records replies {} and not null.
    json data = json::object();
    for (auto& r : group->records) {
        data[r.key] = {{"Value", r.value},
                       {"LastUpdated", http::IsoTimeMs(r.lastUpdated)},
                       {"LastUpdatedBy", r.lastUpdatedBy},
                       {"Permission", "Private"}};
    }
    json reply = {{"Data", data}};
    // Members is left out altogether unless it was asked for; it is not sent as an empty list.
    if (members)
        reply["Members"] = group->members;
    return reply;
}

}  // namespace server::title
