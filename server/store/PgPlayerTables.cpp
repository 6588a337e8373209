/*
 * Runs the SQL for friend relations, linked identities and analytics events on a connection the
 * caller lends. Most functions are a single statement and open no transaction, so a caller can
 * place them inside its own: PgStore's ChangeRelation locks the pair, reads it with FindRelation,
 * then saves or deletes it. LinkIdentity and AddAnalytics check before they write, so they open
 * their own transaction and take a named lock before those checks. Friend rows are validated when
 * read, not when saved.
 */
#include "store/FriendTable.h"
#include "store/PgTables.h"

namespace server::store::pg {

namespace {

// The order matters: ReadRelation reads these columns by index 0 to 10 and SaveRelation binds them
// as $1 to $11. A column added or moved here must change in both, and in the update list of
// SaveRelation.
#define FRIEND_COLUMNS                                                              \
    "first, second, link, requester, request_accepted, invite, inviter, rule_set, " \
    "invite_sent, invite_answered, match_created"

// The enums are cast straight from the stored integers, so the result may hold values outside them
// until the caller has passed it through friends::ValidRelation.
FriendRelation ReadRelation(const Result& r, int row) {
    FriendRelation f;
    f.players = {r.Text(row, 0), r.Text(row, 1)};
    f.link = static_cast<FriendLink>(r.Int(row, 2));
    f.requester = static_cast<int>(r.Int(row, 3));
    f.requestAccepted = r.Int(row, 4) != 0;
    f.invite = static_cast<InviteState>(r.Int(row, 5));
    f.inviter = static_cast<int>(r.Int(row, 6));
    f.ruleSet = r.Text(row, 7);
    f.inviteSent = r.Int(row, 8);
    f.inviteAnswered = r.Int(row, 9);
    f.matchCreated = r.Int(row, 10) != 0;
    return f;
}

}  // namespace

// Invalid rows are left out and counted instead of failing the load: ten rows with two invalid
// give eight relations and skipped = 2.
std::vector<FriendRelation> LoadRelations(Connection& c, std::size_t& skipped) {
    auto r = c.Run("SELECT " FRIEND_COLUMNS " FROM friends");
    std::vector<FriendRelation> relations;
    skipped = 0;
    for (int i = 0; i < r.Rows(); ++i) {
        auto relation = ReadRelation(r, i);
        if (friends::ValidRelation(relation))
            relations.push_back(std::move(relation));
        else
            ++skipped;
    }
    return relations;
}

// The pair is matched in the order given: a row saved as (A, B) is not found as (B, A). An invalid
// row looks the same as a missing one, and a later SaveRelation of that pair overwrites it.
std::optional<FriendRelation> FindRelation(Connection& c, const std::array<std::string, 2>& pair) {
    auto r = c.Run("SELECT " FRIEND_COLUMNS " FROM friends WHERE first = $1 AND second = $2",
                   {pair[0], pair[1]});
    if (r.Empty())
        return std::nullopt;
    auto relation = ReadRelation(r, 0);
    if (!friends::ValidRelation(relation))
        return std::nullopt;
    return relation;
}

// On an existing pair every other column is overwritten, so a change based on an earlier read
// needs the pair's lock around both, as ChangeRelation does.
void SaveRelation(Connection& c, const FriendRelation& f) {
    c.Run("INSERT INTO friends (" FRIEND_COLUMNS
          ") VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) "
          "ON CONFLICT (first, second) DO UPDATE SET link = excluded.link, "
          "requester = excluded.requester, request_accepted = excluded.request_accepted, "
          "invite = excluded.invite, inviter = excluded.inviter, rule_set = excluded.rule_set, "
          "invite_sent = excluded.invite_sent, invite_answered = excluded.invite_answered, "
          "match_created = excluded.match_created",
          {f.players[0], f.players[1], static_cast<int>(f.link), f.requester,
           int{f.requestAccepted}, static_cast<int>(f.invite), f.inviter, f.ruleSet, f.inviteSent,
           f.inviteAnswered, int{f.matchCreated}});
}

void DeleteRelation(Connection& c, const std::array<std::string, 2>& pair) {
    c.Run("DELETE FROM friends WHERE first = $1 AND second = $2", {pair[0], pair[1]});
}

std::optional<std::string> FindIdentityOwner(Connection& c, const Identity& identity) {
    auto r =
        c.Run("SELECT playfab_id FROM identities WHERE kind = $1 AND issuer = $2 AND subject = $3",
              {identity.kind, identity.issuer, identity.subject});
    if (r.Empty())
        return std::nullopt;
    return r.Text(0, 0);
}

std::vector<Identity> GetIdentities(Connection& c, const std::string& playFabId) {
    auto r = c.Run(
        "SELECT kind, issuer, subject, name FROM identities WHERE playfab_id = $1 ORDER BY kind",
        {playFabId});
    std::vector<Identity> out;
    for (int i = 0; i < r.Rows(); ++i)
        out.push_back({r.Text(i, 0), r.Text(i, 1), r.Text(i, 2), r.Text(i, 3)});
    return out;
}

// Both refusals return before the first write. Linking an identity to the account that already has
// it goes through and stores the new name.
WriteResult LinkIdentity(Connection& c, const std::string& playFabId, const Identity& identity,
                         bool force) {
    Transaction t(c);
    // The account row stays while the identity moves to it.
    if (c.Run("SELECT 1 FROM accounts WHERE playfab_id = $1 FOR SHARE", {playFabId}).Empty())
        return WriteResult::NotFound;
    // The lock is on the identity's key because a new identity has no row to lock yet. Of two
    // callers linking it at once, the second waits and then sees the first as owner.
    LockKey(c, "identity:" + identity.kind + ":" + identity.issuer + ":" + identity.subject);
    const auto owner = FindIdentityOwner(c, identity);
    if (owner && *owner != playFabId && !force)
        return WriteResult::Conflict;
    // The identity leaves its old account; the account's identity of this kind is replaced.
    c.Run("DELETE FROM identities WHERE kind = $1 AND issuer = $2 AND subject = $3",
          {identity.kind, identity.issuer, identity.subject});
    // If the account holds subject 1 of a kind and links subject 2, the delete above clears
    // subject 2 wherever it was, and this one clears subject 1.
    c.Run("DELETE FROM identities WHERE playfab_id = $1 AND kind = $2", {playFabId, identity.kind});
    c.Run(
        "INSERT INTO identities (kind, issuer, subject, playfab_id, name) "
        "VALUES ($1, $2, $3, $4, $5)",
        {identity.kind, identity.issuer, identity.subject, playFabId, OrNull(identity.name)});
    t.Commit();
    return WriteResult::Ok;
}

AnalyticsResult AddAnalytics(Connection& c, const AnalyticsBatch& batch, std::size_t dailyLimit) {
    Transaction t(c);
    // A player's batches arriving at two instances at once are counted one after the other.
    LockKey(c, "analytics:" + batch.playFabId);
    // Checked before the limit, so a stored batch sent again after the day is full still gets
    // Duplicate.
    if (!c.Run("SELECT 1 FROM analytics_batches WHERE playfab_id = $1 AND batch_id = $2",
               {batch.playFabId, batch.batchId})
             .Empty())
        return AnalyticsResult::Duplicate;
    const auto count = c.Run(
                            "SELECT count(*) FROM analytics_events WHERE playfab_id = $1 AND "
                            "day = $2",
                            {batch.playFabId, batch.day})
                           .Int(0, 0);
    // The limit itself may be reached: with 990 events stored and a limit of 1000, a batch of 10
    // fits and one of 11 is refused whole. Its id is not recorded then, so it can be sent again.
    if (static_cast<std::size_t>(count) + batch.events.size() > dailyLimit)
        return AnalyticsResult::OverDailyLimit;
    // Committed together with the events, so an id is never kept without them. A batch with no
    // events still records its id.
    c.Run("INSERT INTO analytics_batches (playfab_id, batch_id, day) VALUES ($1, $2, $3)",
          {batch.playFabId, batch.batchId, batch.day});
    for (const AnalyticsEvent& event : batch.events)
        c.Run(
            "INSERT INTO analytics_events (playfab_id, day, name, time, parameters) "
            "VALUES ($1, $2, $3, $4, $5)",
            {batch.playFabId, batch.day, event.name, event.time, event.parameters});
    t.Commit();
    return AnalyticsResult::Stored;
}

// A name without events on that day is absent from the map, not present with zero.
std::map<std::string, std::int64_t> AnalyticsSummary(Connection& c, const std::string& day) {
    auto r =
        c.Run("SELECT name, count(*) FROM analytics_events WHERE day = $1 GROUP BY name", {day});
    std::map<std::string, std::int64_t> out;
    for (int i = 0; i < r.Rows(); ++i)
        out[r.Text(i, 0)] = r.Int(i, 1);
    return out;
}

void UnlinkIdentity(Connection& c, const std::string& playFabId, const std::string& kind) {
    c.Run("DELETE FROM identities WHERE playfab_id = $1 AND kind = $2", {playFabId, kind});
}

}  // namespace server::store::pg
