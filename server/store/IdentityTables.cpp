/*
 * Records which account an outside identity belongs to and looks it up both ways, FindOwner from
 * the identity and ForAccount from the account. The primary key and the unique index enforce the
 * two limits on links. Link therefore clears the rows that would collide with the new one before
 * it inserts, all in one transaction, so no reader sees the identity missing in between.
 */
#include "store/IdentityTables.h"

namespace server::store::identities {

const char* const kSchema =
    R"(CREATE TABLE identities (
         kind TEXT NOT NULL,
         issuer TEXT NOT NULL,
         subject TEXT NOT NULL,
         playfab_id TEXT NOT NULL REFERENCES accounts(playfab_id),
         name TEXT,
         PRIMARY KEY (kind, issuer, subject)) WITHOUT ROWID;
       CREATE UNIQUE INDEX identities_account ON identities(playfab_id, kind);)";

std::optional<std::string> FindOwner(sqlite::Connection& c, const Identity& identity) {
    auto s = c.Prepare(
        "SELECT playfab_id FROM identities WHERE kind = ?1 AND issuer = ?2 AND subject = ?3");
    s.Bind(1, identity.kind).Bind(2, identity.issuer).Bind(3, identity.subject);
    if (!s.Step())
        return std::nullopt;
    return s.Text(0);
}

std::vector<Identity> ForAccount(sqlite::Connection& c, const std::string& playFabId) {
    auto s = c.Prepare(
        "SELECT kind, issuer, subject, name FROM identities WHERE playfab_id = ?1 ORDER BY kind");
    s.Bind(1, playFabId);
    std::vector<Identity> out;
    while (s.Step())
        out.push_back({s.Text(0), s.Text(1), s.Text(2), s.Text(3)});
    return out;
}

WriteResult Link(sqlite::Connection& c, const std::string& playFabId, const Identity& identity,
                 bool force) {
    sqlite::Transaction t(c);
    {
        // An unknown account is answered NotFound before any link is deleted.
        auto exists = c.Prepare("SELECT 1 FROM accounts WHERE playfab_id = ?1");
        exists.Bind(1, playFabId);
        if (!exists.Step())
            return WriteResult::NotFound;
    }
    const auto owner = FindOwner(c, identity);
    // An identity already on this account passes without force, so linking it again renews its
    // stored name. Only taking it from another account needs force.
    if (owner && *owner != playFabId && !force)
        return WriteResult::Conflict;
    // The identity leaves its old account; the account's identity of this kind is replaced.
    c.Prepare("DELETE FROM identities WHERE kind = ?1 AND issuer = ?2 AND subject = ?3")
        .Bind(1, identity.kind)
        .Bind(2, identity.issuer)
        .Bind(3, identity.subject)
        .Run();
    // Needed when the account holds another subject of this kind: with g1 linked and g2 coming in,
    // the delete above matches only g2, and g1 would make the insert break the unique index.
    c.Prepare("DELETE FROM identities WHERE playfab_id = ?1 AND kind = ?2")
        .Bind(1, playFabId)
        .Bind(2, identity.kind)
        .Run();
    c.Prepare(
         "INSERT INTO identities (kind, issuer, subject, playfab_id, name) "
         "VALUES (?1, ?2, ?3, ?4, ?5)")
        .Bind(1, identity.kind)
        .Bind(2, identity.issuer)
        .Bind(3, identity.subject)
        .Bind(4, playFabId)
        .BindOrNull(5, identity.name)
        .Run();
    t.Commit();
    return WriteResult::Ok;
}

// Changes nothing when the account has no identity of this kind.
void Unlink(sqlite::Connection& c, const std::string& playFabId, const std::string& kind) {
    c.Prepare("DELETE FROM identities WHERE playfab_id = ?1 AND kind = ?2")
        .Bind(1, playFabId)
        .Bind(2, kind)
        .Run();
}

}  // namespace server::store::identities
