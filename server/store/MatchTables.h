#pragma once

#include "store/Sqlite.h"
#include "store/Store.h"

// The tables of matchmaking tickets, matches, their shared records and outcomes. Each function
// runs on a leased connection; those that write more than one row open their own transaction.
namespace server::store::matches {

extern const char* const kSchema;
// Which results have been scored for which player.
extern const char* const kScoredSchema;
// Every match's accepted turns, for its record.
extern const char* const kTurnsSchema;

Ticket CreateTicket(sqlite::Connection& c, const Ticket& ticket, const MatchRecord& ifPaired);
std::optional<Ticket> FindTicket(sqlite::Connection& c, const std::string& id);
std::optional<Ticket> CancelTicket(sqlite::Connection& c, const std::string& id, UnixMs now);

std::optional<MatchRecord> FindMatch(sqlite::Connection& c, const std::string& id);
std::vector<SharedRecord> GetSharedData(sqlite::Connection& c, const std::string& matchId);
// Every update of the batch in one transaction.
void SaveMatches(sqlite::Connection& c, const std::vector<const MatchUpdate*>& batch);
std::vector<MatchTurn> GetMatchTurns(sqlite::Connection& c, const std::string& matchId);
std::vector<Outcome> GetOutcomes(sqlite::Connection& c, const std::string& playFabId);
void Purge(sqlite::Connection& c, UnixMs before);

std::vector<Outcome> UnscoredOutcomes(sqlite::Connection& c, const std::string& playFabId);
std::vector<Ticket> UnscoredGivenUpTickets(sqlite::Connection& c, const std::string& playFabId,
                                           UnixMs now);
// False when the result was scored for the player already.
bool MarkScored(sqlite::Connection& c, const std::string& resultId, const std::string& playFabId);
// The ids under which results are marked: a match outcome and a given-up ticket.
std::string OutcomeResultId(const std::string& matchId);
std::string TicketResultId(const std::string& ticketId);

}  // namespace server::store::matches
