#pragma once

#include <map>
#include <string>
#include <vector>

#include "store/Pg.h"
#include "store/Store.h"

// The PostgreSQL forms of the store's tables beyond accounts and sessions. Each function runs
// on a leased connection; those that write more than one row open their own transaction.
namespace server::store::pg {

// Serializes the transactions that name the same key until they end: a row that does not
// exist yet cannot be locked itself.
void LockKey(Connection& c, const std::string& key);

// Matchmaking tickets and matches.
Ticket CreateTicket(Connection& c, const Ticket& ticket, const MatchRecord& ifPaired);
std::optional<Ticket> FindTicket(Connection& c, const std::string& id);
std::optional<Ticket> CancelTicket(Connection& c, const std::string& id, UnixMs now);
std::optional<MatchRecord> FindMatch(Connection& c, const std::string& id);
std::vector<SharedRecord> GetSharedData(Connection& c, const std::string& matchId);
// Inside the caller's transaction.
void WriteMatch(Connection& c, const MatchUpdate& update);
std::vector<MatchTurn> GetMatchTurns(Connection& c, const std::string& matchId);
std::vector<Outcome> GetOutcomes(Connection& c, const std::string& playFabId);
void PurgeMatches(Connection& c, UnixMs before);
std::vector<Outcome> UnscoredOutcomes(Connection& c, const std::string& playFabId);
std::vector<Ticket> UnscoredGivenUpTickets(Connection& c, const std::string& playFabId, UnixMs now);
// False when the result was scored for the player already.
bool MarkScored(Connection& c, const std::string& resultId, const std::string& playFabId);

// Friend relations; damaged rows are left out and counted.
std::vector<FriendRelation> LoadRelations(Connection& c, std::size_t& skipped);
std::optional<FriendRelation> FindRelation(Connection& c, const std::array<std::string, 2>& pair);
void SaveRelation(Connection& c, const FriendRelation& relation);
void DeleteRelation(Connection& c, const std::array<std::string, 2>& pair);

// Analytics batches: stored once each, within the player's daily limit.
AnalyticsResult AddAnalytics(Connection& c, const AnalyticsBatch& batch, std::size_t dailyLimit);
std::map<std::string, std::int64_t> AnalyticsSummary(Connection& c, const std::string& day);

// Outside identities.
std::optional<std::string> FindIdentityOwner(Connection& c, const Identity& identity);
std::vector<Identity> GetIdentities(Connection& c, const std::string& playFabId);
WriteResult LinkIdentity(Connection& c, const std::string& playFabId, const Identity& identity,
                         bool force);
void UnlinkIdentity(Connection& c, const std::string& playFabId, const std::string& kind);

}  // namespace server::store::pg
