/*
 * Holds matchmaking tickets, running matches with their shared data and turns, and the outcomes
 * still to be scored. CreateTicket pairs a new ticket with a waiting one and writes the match in
 * the same transaction; SaveMatches then stores each later state of a match, with its outcome when
 * there is one. The Unscored queries list what a player has not had counted yet, and MarkScored
 * takes a result off those lists. Purge removes old matches and tickets but leaves outcomes and
 * scored marks in place.
 */
#include "store/MatchTables.h"

namespace server::store::matches {

using sqlite::Connection;
using sqlite::Statement;
using sqlite::Transaction;

// The index tickets_waiting starts with the two columns OldestWaiting compares for equality and
// goes on with created, so the oldest ticket is found without a sort. The table outcomes has no
// key of its own and keeps its rowid, which the outcome queries use to order equal times.
const char* const kSchema = R"(
    CREATE TABLE tickets (
      id TEXT PRIMARY KEY,
      queue TEXT NOT NULL,
      playfab_id TEXT NOT NULL,
      created INTEGER NOT NULL,
      give_up INTEGER NOT NULL,
      status INTEGER NOT NULL,
      match_id TEXT,
      cancel_reason TEXT);
    CREATE INDEX tickets_waiting ON tickets(queue, status, created);
    CREATE INDEX tickets_player ON tickets(playfab_id, status);
    CREATE TABLE matches (
      id TEXT PRIMARY KEY,
      rule_set TEXT NOT NULL,
      member_a TEXT NOT NULL,
      member_b TEXT NOT NULL,
      prepared_a INTEGER NOT NULL,
      prepared_b INTEGER NOT NULL,
      phase INTEGER NOT NULL,
      player1 INTEGER NOT NULL,
      player2 INTEGER NOT NULL,
      kings INTEGER NOT NULL,
      on_turn INTEGER NOT NULL,
      empty_turns INTEGER NOT NULL,
      turns INTEGER NOT NULL,
      turn_began INTEGER NOT NULL,
      last_updated INTEGER NOT NULL,
      ended INTEGER NOT NULL) WITHOUT ROWID;
    CREATE INDEX matches_ended ON matches(phase, ended);
    CREATE TABLE match_data (
      match_id TEXT NOT NULL,
      key TEXT NOT NULL,
      value TEXT NOT NULL,
      last_updated INTEGER NOT NULL,
      last_updated_by TEXT NOT NULL,
      PRIMARY KEY (match_id, key)) WITHOUT ROWID;
    CREATE TABLE outcomes (
      match_id TEXT NOT NULL,
      rule_set TEXT NOT NULL,
      player_a TEXT NOT NULL,
      player_b TEXT NOT NULL,
      winner TEXT,
      reason TEXT NOT NULL,
      turns INTEGER NOT NULL,
      time INTEGER NOT NULL);
    CREATE INDEX outcomes_a ON outcomes(player_a);
    CREATE INDEX outcomes_b ON outcomes(player_b);)";

// The key includes the player because both players of a match score the same result id, each at
// his own time.
const char* const kScoredSchema = R"(
    CREATE TABLE scored_results (
      result_id TEXT NOT NULL,
      playfab_id TEXT NOT NULL,
      PRIMARY KEY (result_id, playfab_id)) WITHOUT ROWID;)";

const char* const kTurnsSchema = R"(
    CREATE TABLE match_turns (
      match_id TEXT NOT NULL,
      number INTEGER NOT NULL,
      source TEXT NOT NULL,
      target TEXT NOT NULL,
      PRIMARY KEY (match_id, number)) WITHOUT ROWID;)";

namespace {

// ReadTicket takes these columns by position, so a change here has to be made there too.
const char* kTicketColumns =
    "id, queue, playfab_id, created, give_up, status, match_id, cancel_reason";

Ticket ReadTicket(const Statement& s) {
    Ticket t;
    t.id = s.Text(0);
    t.queue = s.Text(1);
    t.playFabId = s.Text(2);
    t.created = s.Int(3);
    t.giveUp = s.Int(4);
    t.status = static_cast<TicketStatus>(s.Int(5));
    t.matchId = s.Text(6);
    t.cancelReason = s.Text(7);
    return t;
}

std::int64_t Status(TicketStatus status) {
    return static_cast<std::int64_t>(status);
}

void InsertTicket(Connection& c, const Ticket& t) {
    auto s = c.Prepare(
        "INSERT INTO tickets (id, queue, playfab_id, created, give_up, status, match_id, "
        "cancel_reason) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    s.Bind(1, t.id).Bind(2, t.queue).Bind(3, t.playFabId).Bind(4, t.created).Bind(5, t.giveUp);
    s.Bind(6, Status(t.status)).BindOrNull(7, t.matchId).BindOrNull(8, t.cancelReason);
    s.Run();
}

// The new ticket's creation time serves as the present: a ticket whose give_up equals it has
// already run out and is passed over. The player's own tickets are left out, so nobody is paired
// with himself.
std::optional<Ticket> OldestWaiting(Connection& c, const Ticket& fresh) {
    static const std::string sql = std::string("SELECT ") + kTicketColumns +
                                   " FROM tickets WHERE queue = ?1 AND status = ?2 AND "
                                   "give_up > ?3 AND playfab_id <> ?4 ORDER BY created LIMIT 1";
    auto s = c.Prepare(sql.c_str());
    s.Bind(1, fresh.queue).Bind(2, Status(TicketStatus::WaitingForMatch));
    s.Bind(3, fresh.created).Bind(4, fresh.playFabId);
    if (!s.Step())
        return std::nullopt;
    return ReadTicket(s);
}

// Writes the whole row and replaces the one with the same id, so the record must be complete and a
// new match needs an id not yet in use.
void UpsertMatch(Connection& c, const MatchRecord& m) {
    auto s = c.Prepare(
        "INSERT OR REPLACE INTO matches (id, rule_set, member_a, member_b, prepared_a, "
        "prepared_b, phase, player1, player2, kings, on_turn, empty_turns, turns, turn_began, "
        "last_updated, ended) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
        "?14, ?15, ?16)");
    s.Bind(1, m.id).Bind(2, m.ruleSet).Bind(3, m.members[0]).Bind(4, m.members[1]);
    s.Bind(5, std::int64_t{m.prepared[0]}).Bind(6, std::int64_t{m.prepared[1]});
    s.Bind(7, static_cast<std::int64_t>(m.phase));
    // SQLite integers are signed, so a value with its top bit set is stored as a negative number:
    // 0x8000000000000000 becomes -9223372036854775808. The cast in FindMatch restores the same
    // bits.
    s.Bind(8, static_cast<std::int64_t>(m.player1)).Bind(9, static_cast<std::int64_t>(m.player2));
    s.Bind(10, static_cast<std::int64_t>(m.kings)).Bind(11, std::int64_t{m.onTurn});
    s.Bind(12, std::int64_t{m.emptyTurns}).Bind(13, std::int64_t{m.turns});
    s.Bind(14, m.turnBegan).Bind(15, m.lastUpdated).Bind(16, m.ended);
    s.Run();
}

void WriteRecord(Connection& c, const std::string& matchId, const SharedRecord& r) {
    auto s = c.Prepare(
        "INSERT OR REPLACE INTO match_data (match_id, key, value, last_updated, "
        "last_updated_by) VALUES (?1, ?2, ?3, ?4, ?5)");
    s.Bind(1, matchId).Bind(2, r.key).Bind(3, r.value).Bind(4, r.lastUpdated);
    s.Bind(5, r.lastUpdatedBy);
    s.Run();
}

// A plain insert into a table without a unique key: each update that carries an outcome adds a
// row, even for a match that has one.
void InsertOutcome(Connection& c, const Outcome& o) {
    auto s = c.Prepare(
        "INSERT INTO outcomes (match_id, rule_set, player_a, player_b, winner, reason, turns, "
        "time) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    s.Bind(1, o.matchId).Bind(2, o.ruleSet).Bind(3, o.players[0]).Bind(4, o.players[1]);
    s.BindOrNull(5, o.winner).Bind(6, o.reason).Bind(7, std::int64_t{o.turns}).Bind(8, o.time);
    s.Run();
}

// The turn is numbered by the match's turns as they stand in the same update: with turns at 7 it
// becomes row 7. A second turn saved under the same count replaces the first.
void InsertTurn(Connection& c, const MatchRecord& m, const MatchTurn& turn) {
    auto s = c.Prepare(
        "INSERT OR REPLACE INTO match_turns (match_id, number, source, target) "
        "VALUES (?1, ?2, ?3, ?4)");
    s.Bind(1, m.id).Bind(2, std::int64_t{m.turns}).Bind(3, turn.source).Bind(4, turn.target);
    s.Run();
}

void DeleteTurns(Connection& c, const std::string& matchId) {
    c.Prepare("DELETE FROM match_turns WHERE match_id = ?1").Bind(1, matchId).Run();
}

}  // namespace

// Returns the ticket as stored, already Matched when an opponent was waiting. The caller prepares
// ifPaired in advance, as the pairing is only known inside the transaction; without an opponent it
// is dropped.
Ticket CreateTicket(Connection& c, const Ticket& ticket, const MatchRecord& ifPaired) {
    Transaction t(c);
    // Cancels the player's live tickets in every queue, so he waits with one at a time. Tickets
    // past their give_up keep the status WaitingForMatch on purpose of the query:
    // UnscoredGivenUpTickets finds them by it.
    c.Prepare(
         "UPDATE tickets SET status = ?2, cancel_reason = 'Requested' "
         "WHERE playfab_id = ?1 AND status = ?3 AND give_up > ?4")
        .Bind(1, ticket.playFabId)
        .Bind(2, Status(TicketStatus::Canceled))
        .Bind(3, Status(TicketStatus::WaitingForMatch))
        .Bind(4, ticket.created)
        .Run();
    Ticket stored = ticket;
    if (auto older = OldestWaiting(c, ticket)) {
        MatchRecord match = ifPaired;
        // The one who waited longer becomes member 0. Whatever members ifPaired came with are
        // overwritten.
        match.members = {older->playFabId, ticket.playFabId};
        UpsertMatch(c, match);
        c.Prepare("UPDATE tickets SET status = ?2, match_id = ?3 WHERE id = ?1")
            .Bind(1, older->id)
            .Bind(2, Status(TicketStatus::Matched))
            .Bind(3, match.id)
            .Run();
        // The new ticket is inserted only after pairing, with its final status, so a paired one is
        // never stored as waiting.
        stored.status = TicketStatus::Matched;
        stored.matchId = match.id;
    }
    InsertTicket(c, stored);
    t.Commit();
    return stored;
}

std::optional<Ticket> FindTicket(Connection& c, const std::string& id) {
    static const std::string sql =
        std::string("SELECT ") + kTicketColumns + " FROM tickets WHERE id = ?1";
    auto s = c.Prepare(sql.c_str());
    s.Bind(1, id);
    if (!s.Step())
        return std::nullopt;
    return ReadTicket(s);
}

// Returns the ticket as it was before the call, or none for an unknown id. After a successful
// cancel the result therefore still says WaitingForMatch; a ticket that was matched, canceled or
// past its give_up comes back unchanged in the table too.
std::optional<Ticket> CancelTicket(Connection& c, const std::string& id, UnixMs now) {
    Transaction t(c);
    auto before = FindTicket(c, id);
    if (before && before->status == TicketStatus::WaitingForMatch && before->giveUp > now) {
        c.Prepare("UPDATE tickets SET status = ?2, cancel_reason = 'Requested' WHERE id = ?1")
            .Bind(1, id)
            .Bind(2, Status(TicketStatus::Canceled))
            .Run();
    }
    t.Commit();
    return before;
}

std::optional<MatchRecord> FindMatch(Connection& c, const std::string& id) {
    auto s = c.Prepare(
        "SELECT rule_set, member_a, member_b, prepared_a, prepared_b, phase, player1, player2, "
        "kings, on_turn, empty_turns, turns, turn_began, last_updated, ended FROM matches "
        "WHERE id = ?1");
    s.Bind(1, id);
    if (!s.Step())
        return std::nullopt;
    // The id is not selected, so the column numbers here are two lower than the parameter numbers
    // in UpsertMatch: rule_set is column 0 here and ?2 there.
    MatchRecord m;
    m.id = id;
    m.ruleSet = s.Text(0);
    m.members = {s.Text(1), s.Text(2)};
    m.prepared = {s.Int(3) != 0, s.Int(4) != 0};
    m.phase = static_cast<MatchPhase>(s.Int(5));
    m.player1 = static_cast<std::uint64_t>(s.Int(6));
    m.player2 = static_cast<std::uint64_t>(s.Int(7));
    m.kings = static_cast<std::uint64_t>(s.Int(8));
    m.onTurn = static_cast<int>(s.Int(9));
    m.emptyTurns = static_cast<int>(s.Int(10));
    m.turns = static_cast<int>(s.Int(11));
    m.turnBegan = s.Int(12);
    m.lastUpdated = s.Int(13);
    m.ended = s.Int(14);
    return m;
}

std::vector<SharedRecord> GetSharedData(Connection& c, const std::string& matchId) {
    auto s = c.Prepare(
        "SELECT key, value, last_updated, last_updated_by FROM match_data WHERE match_id = ?1 "
        "ORDER BY key");
    s.Bind(1, matchId);
    std::vector<SharedRecord> records;
    while (s.Step())
        records.push_back({s.Text(0), s.Text(1), s.Int(2), s.Text(3)});
    return records;
}

// Commits the whole batch in one transaction, in the order given, so of two updates to the same
// match the later one decides the final row.
void SaveMatches(Connection& c, const std::vector<const MatchUpdate*>& batch) {
    Transaction t(c);
    for (auto* update : batch) {
        // A fresh match must not show data or turns left under its id. This has to come before the
        // writes below, which would otherwise be deleted with the old rows.
        if (update->fresh) {
            c.Prepare("DELETE FROM match_data WHERE match_id = ?1").Bind(1, update->match.id).Run();
            DeleteTurns(c, update->match.id);
        }
        UpsertMatch(c, update->match);
        for (auto& record : update->writes)
            WriteRecord(c, update->match.id, record);
        if (update->turn)
            InsertTurn(c, update->match, *update->turn);
        if (update->outcome)
            InsertOutcome(c, *update->outcome);
    }
    t.Commit();
}

// Gives the turns in the order they were played, by number; a match without stored turns gives an
// empty list.
std::vector<MatchTurn> GetMatchTurns(Connection& c, const std::string& matchId) {
    auto s =
        c.Prepare("SELECT source, target FROM match_turns WHERE match_id = ?1 ORDER BY number");
    s.Bind(1, matchId);
    std::vector<MatchTurn> turns;
    while (s.Step())
        turns.push_back({s.Text(0), s.Text(1)});
    return turns;
}

namespace {

// Fills Outcome by position, so both queries that use it must select the same eight columns in the
// same order.
std::vector<Outcome> ReadOutcomes(Statement& s) {
    std::vector<Outcome> outcomes;
    while (s.Step()) {
        outcomes.push_back({s.Text(0),
                            s.Text(1),
                            {s.Text(2), s.Text(3)},
                            s.Text(4),
                            s.Text(5),
                            static_cast<int>(s.Int(6)),
                            s.Int(7)});
    }
    return outcomes;
}

}  // namespace

// Matches the player on either side, and settles equal times by rowid so that the order stays the
// same from call to call.
std::vector<Outcome> GetOutcomes(Connection& c, const std::string& playFabId) {
    auto s = c.Prepare(
        "SELECT match_id, rule_set, player_a, player_b, winner, reason, turns, time FROM outcomes "
        "WHERE player_a = ?1 OR player_b = ?1 ORDER BY time, rowid");
    s.Bind(1, playFabId);
    return ReadOutcomes(s);
}

// UnscoredOutcomes builds the same id in SQL as 'match:' || match_id. If one prefix changes
// without the other, scored outcomes show up as unscored again.
std::string OutcomeResultId(const std::string& matchId) {
    return "match:" + matchId;
}

// The counterpart of 'ticket:' || id in UnscoredGivenUpTickets, and the two must agree. The
// prefixes also keep a ticket and a match with equal ids apart in scored_results.
std::string TicketResultId(const std::string& ticketId) {
    return "ticket:" + ticketId;
}

// The mark is looked up for this player alone: once A has scored match m1, it is gone from A's
// list but stays on B's.
std::vector<Outcome> UnscoredOutcomes(Connection& c, const std::string& playFabId) {
    auto s = c.Prepare(
        "SELECT match_id, rule_set, player_a, player_b, winner, reason, turns, time FROM outcomes "
        "WHERE (player_a = ?1 OR player_b = ?1) AND NOT EXISTS (SELECT 1 FROM scored_results "
        "WHERE result_id = 'match:' || match_id AND playfab_id = ?1) ORDER BY time, rowid");
    s.Bind(1, playFabId);
    return ReadOutcomes(s);
}

// A ticket counts as given up when it still has the status WaitingForMatch at or after its
// give_up: with give_up 5000 it is listed from now = 5000 on. Matched and canceled tickets are
// left out by their status.
std::vector<Ticket> UnscoredGivenUpTickets(Connection& c, const std::string& playFabId,
                                           UnixMs now) {
    static const std::string sql =
        std::string("SELECT ") + kTicketColumns +
        " FROM tickets WHERE playfab_id = ?1 AND status = ?2 AND give_up <= ?3 AND NOT EXISTS "
        "(SELECT 1 FROM scored_results WHERE result_id = 'ticket:' || id AND playfab_id = ?1) "
        "ORDER BY created";
    auto s = c.Prepare(sql.c_str());
    s.Bind(1, playFabId).Bind(2, Status(TicketStatus::WaitingForMatch)).Bind(3, now);
    std::vector<Ticket> tickets;
    while (s.Step())
        tickets.push_back(ReadTicket(s));
    return tickets;
}

// True only for the call that adds the mark, so a caller can score on true and skip on false. It
// opens no transaction itself, which lets the mark join one the caller has open.
bool MarkScored(Connection& c, const std::string& resultId, const std::string& playFabId) {
    auto s =
        c.Prepare("INSERT OR IGNORE INTO scored_results (result_id, playfab_id) VALUES (?1, ?2)");
    s.Bind(1, resultId).Bind(2, playFabId);
    s.Run();
    // An ignored insert changes no row and gives 0. The count belongs to the connection's latest
    // write, so it must be read before another statement runs on it.
    return sqlite3_changes(c.Handle()) > 0;
}

// Removes matches that ended before the given time and tickets created before it; one that ended
// exactly then stays. Running matches are kept whatever their age, because the phase must be
// Ended.
void Purge(Connection& c, UnixMs before) {
    Transaction t(c);
    // Data and turns go first, since they are found through their match's row; with the matches
    // deleted already, the subqueries would find no ids and the rows would stay for good.
    for (const char* sql : {"DELETE FROM match_data WHERE match_id IN "
                            "(SELECT id FROM matches WHERE phase = ?1 AND ended < ?2)",
                            "DELETE FROM match_turns WHERE match_id IN "
                            "(SELECT id FROM matches WHERE phase = ?1 AND ended < ?2)"})
        c.Prepare(sql).Bind(1, static_cast<std::int64_t>(MatchPhase::Ended)).Bind(2, before).Run();
    c.Prepare("DELETE FROM matches WHERE phase = ?1 AND ended < ?2")
        .Bind(1, static_cast<std::int64_t>(MatchPhase::Ended))
        .Bind(2, before)
        .Run();
    // Tickets go by age alone, whatever their status, so a given-up ticket not yet scored also
    // leaves UnscoredGivenUpTickets here.
    c.Prepare("DELETE FROM tickets WHERE created < ?1").Bind(1, before).Run();
    t.Commit();
}

}  // namespace server::store::matches
