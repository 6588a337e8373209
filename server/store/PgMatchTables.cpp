/*
 * Keeps matchmaking tickets, matches with their shared data and turns, outcomes and scoring marks
 * in PostgreSQL. CreateTicket either pairs a new ticket with a waiting one of its queue, creating
 * the match in the same transaction, or leaves it waiting; WriteMatch then stores the progress of
 * a match and finally its outcome. The Unscored queries list what MarkScored has not yet marked
 * for a player. Functions that open a Transaction commit by themselves, while LockKey and
 * WriteMatch count on the caller's.
 */
#include "store/PgTables.h"

namespace server::store::pg {

namespace {

// Statuses are stored as the enum's numbers, so renumbering the enum would change the meaning of
// rows already written.
constexpr std::int64_t Status(TicketStatus status) {
    return static_cast<std::int64_t>(status);
}

constexpr std::int64_t kWaiting = Status(TicketStatus::WaitingForMatch);
constexpr std::int64_t kMatched = Status(TicketStatus::Matched);
constexpr std::int64_t kCanceled = Status(TicketStatus::Canceled);
constexpr std::int64_t kEnded = static_cast<std::int64_t>(MatchPhase::Ended);

// The order matters in both lists: ReadTicket and ReadOutcomes pick columns by position, and the
// INSERTs bind their parameters in the same order.
#define TICKET_COLUMNS "id, queue, playfab_id, created, give_up, status, match_id, cancel_reason"
#define OUTCOME_COLUMNS "match_id, rule_set, player_a, player_b, winner, reason, turns, time"

// A NULL match_id or cancel_reason comes back as empty text, the counterpart of OrNull when
// writing.
Ticket ReadTicket(const Result& r, int row) {
    Ticket t;
    t.id = r.Text(row, 0);
    t.queue = r.Text(row, 1);
    t.playFabId = r.Text(row, 2);
    t.created = r.Int(row, 3);
    t.giveUp = r.Int(row, 4);
    t.status = static_cast<TicketStatus>(r.Int(row, 5));
    t.matchId = r.Text(row, 6);
    t.cancelReason = r.Text(row, 7);
    return t;
}

std::vector<Outcome> ReadOutcomes(const Result& r) {
    std::vector<Outcome> outcomes;
    for (int i = 0; i < r.Rows(); ++i)
        outcomes.push_back({r.Text(i, 0),
                            r.Text(i, 1),
                            {r.Text(i, 2), r.Text(i, 3)},
                            r.Text(i, 4),
                            r.Text(i, 5),
                            static_cast<int>(r.Int(i, 6)),
                            r.Int(i, 7)});
    return outcomes;
}

// The column type is signed, so a mask keeps its bits but may change its sign: one with only bit
// 63 set is stored as -9223372036854775808, and the cast in FindMatch turns it back into 2^63.
std::int64_t Bits(std::uint64_t mask) {
    return static_cast<std::int64_t>(mask);
}

// Replaces the whole row when the id exists, so the record must be complete: a field left at its
// default overwrites the stored one.
void UpsertMatch(Connection& c, const MatchRecord& m) {
    c.Run(
        "INSERT INTO matches (id, rule_set, member_a, member_b, prepared_a, prepared_b, phase, "
        "player1, player2, kings, on_turn, empty_turns, turns, turn_began, last_updated, ended) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16) "
        "ON CONFLICT (id) DO UPDATE SET rule_set = excluded.rule_set, "
        "member_a = excluded.member_a, member_b = excluded.member_b, "
        "prepared_a = excluded.prepared_a, prepared_b = excluded.prepared_b, "
        "phase = excluded.phase, player1 = excluded.player1, player2 = excluded.player2, "
        "kings = excluded.kings, on_turn = excluded.on_turn, "
        "empty_turns = excluded.empty_turns, turns = excluded.turns, "
        "turn_began = excluded.turn_began, last_updated = excluded.last_updated, "
        "ended = excluded.ended",
        {m.id, m.ruleSet, m.members[0], m.members[1], int{m.prepared[0]}, int{m.prepared[1]},
         static_cast<int>(m.phase), Bits(m.player1), Bits(m.player2), Bits(m.kings), m.onTurn,
         m.emptyTurns, m.turns, m.turnBegan, m.lastUpdated, m.ended});
}

}  // namespace

// Waits for a lock on the key's 64-bit hash, held until the transaction ends. Without an open
// transaction it would be released as soon as this statement finished. Two keys with the same hash
// merely wait for each other.
void LockKey(Connection& c, const std::string& key) {
    c.Run("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {key});
}

// Answers the ticket as stored: Matched with the match's id when an older ticket was waiting,
// otherwise as it was passed in.
Ticket CreateTicket(Connection& c, const Ticket& ticket, const MatchRecord& ifPaired) {
    Transaction t(c);
    // Tickets of one queue are paired one at a time on all instances: two arriving together
    // would otherwise each miss the other.
    LockKey(c, "queue:" + ticket.queue);
    // Cancels the player's waiting tickets in every queue, not just this one. Those that have run
    // out stay waiting, so that UnscoredGivenUpTickets still finds them: for a ticket created at
    // 1000, an earlier one with give_up 1001 is canceled, one with 1000 is not.
    c.Run(
        "UPDATE tickets SET status = $2, cancel_reason = 'Requested' "
        "WHERE playfab_id = $1 AND status = $3 AND give_up > $4",
        {ticket.playFabId, kCanceled, kWaiting, ticket.created});
    // A ticket being canceled right now is passed over rather than waited for.
    auto older = c.Run("SELECT " TICKET_COLUMNS
                       " FROM tickets WHERE queue = $1 AND status = $2 AND give_up > $3 AND "
                       "playfab_id <> $4 ORDER BY created LIMIT 1 FOR UPDATE SKIP LOCKED",
                       {ticket.queue, kWaiting, ticket.created, ticket.playFabId});
    Ticket stored = ticket;
    // The older row stays locked until the commit, so CancelTicket cannot cancel it while the
    // match is being made.
    if (!older.Empty()) {
        MatchRecord match = ifPaired;
        // The player who waited becomes the first member, the newcomer the second; the rest of the
        // match, its id included, comes from ifPaired.
        match.members = {older.Text(0, 2), ticket.playFabId};
        UpsertMatch(c, match);
        c.Run("UPDATE tickets SET status = $2, match_id = $3 WHERE id = $1",
              {older.Text(0, 0), kMatched, match.id});
        stored.status = TicketStatus::Matched;
        stored.matchId = match.id;
    }
    c.Run("INSERT INTO tickets (" TICKET_COLUMNS ") VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
          {stored.id, stored.queue, stored.playFabId, stored.created, stored.giveUp,
           Status(stored.status), OrNull(stored.matchId), OrNull(stored.cancelReason)});
    t.Commit();
    return stored;
}

// Running out of time changes no row here, so a ticket past its give_up still reads as
// WaitingForMatch.
std::optional<Ticket> FindTicket(Connection& c, const std::string& id) {
    auto r = c.Run("SELECT " TICKET_COLUMNS " FROM tickets WHERE id = $1", {id});
    if (r.Empty())
        return std::nullopt;
    return ReadTicket(r, 0);
}

// Answers the ticket as it was before the call, so the caller can tell a waiting one from one
// already matched or canceled. For an unknown id the transaction rolls back with nothing written.
std::optional<Ticket> CancelTicket(Connection& c, const std::string& id, UnixMs now) {
    Transaction t(c);
    // The lock makes this wait for a pairing in progress and then see its result, so a ticket just
    // matched is not overwritten as canceled.
    auto r = c.Run("SELECT " TICKET_COLUMNS " FROM tickets WHERE id = $1 FOR UPDATE", {id});
    if (r.Empty())
        return std::nullopt;
    auto before = ReadTicket(r, 0);
    // At give_up equal to now the ticket counts as given up and is left alone, the same boundary
    // as in UnscoredGivenUpTickets.
    if (before.status == TicketStatus::WaitingForMatch && before.giveUp > now)
        c.Run("UPDATE tickets SET status = $2, cancel_reason = 'Requested' WHERE id = $1",
              {id, kCanceled});
    t.Commit();
    return before;
}

// The id is not selected, so column 0 is rule_set and each position is one lower than in
// UpsertMatch's list.
std::optional<MatchRecord> FindMatch(Connection& c, const std::string& id) {
    auto r = c.Run(
        "SELECT rule_set, member_a, member_b, prepared_a, prepared_b, phase, player1, player2, "
        "kings, on_turn, empty_turns, turns, turn_began, last_updated, ended FROM matches "
        "WHERE id = $1",
        {id});
    if (r.Empty())
        return std::nullopt;
    MatchRecord m;
    m.id = id;
    m.ruleSet = r.Text(0, 0);
    m.members = {r.Text(0, 1), r.Text(0, 2)};
    m.prepared = {r.Int(0, 3) != 0, r.Int(0, 4) != 0};
    m.phase = static_cast<MatchPhase>(r.Int(0, 5));
    m.player1 = static_cast<std::uint64_t>(r.Int(0, 6));
    m.player2 = static_cast<std::uint64_t>(r.Int(0, 7));
    m.kings = static_cast<std::uint64_t>(r.Int(0, 8));
    m.onTurn = static_cast<int>(r.Int(0, 9));
    m.emptyTurns = static_cast<int>(r.Int(0, 10));
    m.turns = static_cast<int>(r.Int(0, 11));
    m.turnBegan = r.Int(0, 12);
    m.lastUpdated = r.Int(0, 13);
    m.ended = r.Int(0, 14);
    return m;
}

// Empty both for an unknown match and for one without shared data.
std::vector<SharedRecord> GetSharedData(Connection& c, const std::string& matchId) {
    auto r = c.Run(
        "SELECT key, value, last_updated, last_updated_by FROM match_data WHERE match_id = $1 "
        "ORDER BY key",
        {matchId});
    std::vector<SharedRecord> records;
    for (int i = 0; i < r.Rows(); ++i)
        records.push_back({r.Text(i, 0), r.Text(i, 1), r.Int(i, 2), r.Text(i, 3)});
    return records;
}

// Opens no transaction: its statements take effect together only inside one of the caller's.
void WriteMatch(Connection& c, const MatchUpdate& update) {
    const auto& id = update.match.id;
    // A fresh match must not inherit data or turns left under the same id.
    if (update.fresh) {
        c.Run("DELETE FROM match_data WHERE match_id = $1", {id});
        c.Run("DELETE FROM match_turns WHERE match_id = $1", {id});
    }
    UpsertMatch(c, update.match);
    for (auto& r : update.writes)
        c.Run(
            "INSERT INTO match_data (match_id, key, value, last_updated, last_updated_by) "
            "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (match_id, key) DO UPDATE SET "
            "value = excluded.value, last_updated = excluded.last_updated, "
            "last_updated_by = excluded.last_updated_by",
            {id, r.key, r.value, r.lastUpdated, r.lastUpdatedBy});
    // The turn is numbered by the record's turn count, so writing the same count again replaces
    // that turn instead of adding another.
    if (auto& turn = update.turn)
        c.Run(
            "INSERT INTO match_turns (match_id, number, source, target) VALUES ($1, $2, $3, $4) "
            "ON CONFLICT (match_id, number) DO UPDATE SET source = excluded.source, "
            "target = excluded.target",
            {id, update.match.turns, turn->source, turn->target});
    // Unlike the rows above, an outcome is a plain insert that never updates an earlier one. An
    // empty winner is stored as NULL.
    if (auto& o = update.outcome)
        c.Run("INSERT INTO outcomes (" OUTCOME_COLUMNS ") VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
              {o->matchId, o->ruleSet, o->players[0], o->players[1], OrNull(o->winner), o->reason,
               o->turns, o->time});
}

std::vector<MatchTurn> GetMatchTurns(Connection& c, const std::string& matchId) {
    auto r = c.Run("SELECT source, target FROM match_turns WHERE match_id = $1 ORDER BY number",
                   {matchId});
    std::vector<MatchTurn> turns;
    for (int i = 0; i < r.Rows(); ++i)
        turns.push_back({r.Text(i, 0), r.Text(i, 1)});
    return turns;
}

// The player may be on either side; seq settles the order of outcomes with equal times.
std::vector<Outcome> GetOutcomes(Connection& c, const std::string& playFabId) {
    return ReadOutcomes(c.Run("SELECT " OUTCOME_COLUMNS " FROM outcomes "
                              "WHERE player_a = $1 OR player_b = $1 ORDER BY time, seq",
                              {playFabId}));
}

void PurgeMatches(Connection& c, UnixMs before) {
    Transaction t(c);
    // Data and turns go first, because they are found through the rows of matches, which the next
    // statement deletes. The phase test keeps unfinished matches whatever their ended holds.
    // Outcomes and scoring marks are not purged.
    for (const char* sql : {"DELETE FROM match_data WHERE match_id IN "
                            "(SELECT id FROM matches WHERE phase = $1 AND ended < $2)",
                            "DELETE FROM match_turns WHERE match_id IN "
                            "(SELECT id FROM matches WHERE phase = $1 AND ended < $2)"})
        c.Run(sql, {kEnded, before});
    c.Run("DELETE FROM matches WHERE phase = $1 AND ended < $2", {kEnded, before});
    // Tickets go by age alone, whatever their status.
    c.Run("DELETE FROM tickets WHERE created < $1", {before});
    t.Commit();
}

// Marks are kept per player: once 'match:m1' is marked for one player, the outcome of m1 is still
// listed for the other. The prefix here must match the id given to MarkScored.
std::vector<Outcome> UnscoredOutcomes(Connection& c, const std::string& playFabId) {
    return ReadOutcomes(
        c.Run("SELECT " OUTCOME_COLUMNS " FROM outcomes WHERE (player_a = $1 OR player_b = $1) AND "
              "NOT EXISTS (SELECT 1 FROM scored_results WHERE result_id = 'match:' || match_id AND "
              "playfab_id = $1) ORDER BY time, seq",
              {playFabId}));
}

// Given up means still stored as waiting with give_up at or before now; matched and canceled
// tickets are left out.
std::vector<Ticket> UnscoredGivenUpTickets(Connection& c, const std::string& playFabId,
                                           UnixMs now) {
    auto r = c.Run("SELECT " TICKET_COLUMNS
                   " FROM tickets WHERE playfab_id = $1 AND status = $2 AND give_up <= $3 AND "
                   "NOT EXISTS (SELECT 1 FROM scored_results WHERE result_id = 'ticket:' || id "
                   "AND playfab_id = $1) ORDER BY created",
                   {playFabId, kWaiting, now});
    std::vector<Ticket> tickets;
    for (int i = 0; i < r.Rows(); ++i)
        tickets.push_back(ReadTicket(r, i));
    return tickets;
}

// The insert touches one row the first time and none when the pair exists, so of several calls for
// the same result and player just one gets true. Inside a transaction that rolls back, the mark is
// undone too.
bool MarkScored(Connection& c, const std::string& resultId, const std::string& playFabId) {
    return c.Run(
                "INSERT INTO scored_results (result_id, playfab_id) VALUES ($1, $2) "
                "ON CONFLICT DO NOTHING",
                {resultId, playFabId})
               .Affected() > 0;
}

}  // namespace server::store::pg
