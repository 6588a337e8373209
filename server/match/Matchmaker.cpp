/*
 * Tickets for quick matches are made, read and canceled here, while the store keeps them. Create
 * hands the store a ticket together with a fresh match record; Get and Cancel check the queue
 * first and the owner second, so a ticket asked for under the wrong queue reads as unknown. Get
 * does not write back a waiting ticket that has run out, it only shows it as canceled.
 */
#include "match/Matchmaker.h"

#include "http/Security.h"
#include "match/Matches.h"

namespace server::match {

namespace {

// A waiting ticket past its give-up time reads as canceled; it is never paired.
store::Ticket AsSeen(store::Ticket ticket, store::UnixMs now) {
    if (ticket.status == store::TicketStatus::WaitingForMatch && ticket.giveUp <= now) {
        ticket.status = store::TicketStatus::Canceled;
        ticket.cancelReason = "Timeout";
    }
    return ticket;
}

}  // namespace

std::optional<rules::RuleSet> Matchmaker::QueueRuleSet(const std::string& queue) {
    for (auto& row : rules::RuleSetRows)
        if (queue == row.queueName)
            return row.ruleSet;
    return std::nullopt;
}

store::Ticket Matchmaker::Create(const std::string& playFabId, const std::string& queue,
                                 int giveUpSeconds) {
    auto now = clock_();
    store::Ticket ticket;
    ticket.id = http::NewId(16);
    ticket.queue = queue;
    ticket.playFabId = playFabId;
    ticket.created = now;
    // The 64-bit factor keeps the milliseconds from overflowing an int: 120 seconds add 120000.
    ticket.giveUp = now + giveUpSeconds * std::int64_t{1000};
    // The match has no members yet. value() throws for an unknown queue, so callers must check the
    // queue beforehand.
    auto match = NewMatch(http::NewId(16), QueueRuleSet(queue).value(), {}, now);
    return store_.CreateTicket(ticket, match);
}

Matchmaker::View Matchmaker::Get(const std::string& playFabId, const std::string& id,
                                 const std::string& queue) {
    auto ticket = store_.FindTicket(id);
    if (!ticket || ticket->queue != queue)
        return {Access::Unknown, {}};
    if (ticket->playFabId != playFabId)
        return {Access::NotOwner, {}};
    return {Access::Ok, AsSeen(*ticket, clock_())};
}

Matchmaker::CancelResult Matchmaker::Cancel(const std::string& playFabId, const std::string& id,
                                            const std::string& queue) {
    auto ticket = store_.FindTicket(id);
    if (!ticket || ticket->queue != queue)
        return CancelResult::Unknown;
    if (ticket->playFabId != playFabId)
        return CancelResult::NotOwner;
    auto before = store_.CancelTicket(id, clock_());
    // Everything but a matched ticket answers Canceled, also one canceled earlier or an empty
    // answer from the store.
    if (before && before->status == store::TicketStatus::Matched)
        return CancelResult::AlreadyMatched;
    return CancelResult::Canceled;
}

}  // namespace server::match
