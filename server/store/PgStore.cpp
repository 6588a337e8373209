#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <random>
#include <unordered_map>

#include "engine/Log.h"
#include "store/ConnectionPool.h"
#include "store/DeviceSeal.h"
#include "store/GroupCall.h"
#include "store/Pg.h"
#include "store/PgListener.h"
#include "store/PgMigrations.h"
#include "store/PgTables.h"
#include "store/RequestClaim.h"
#include "store/Store.h"
#include "store/TreeRows.h"

namespace server::store {
namespace {

using nlohmann::json;
using pg::Connection;
using pg::OrNull;
using pg::Result;
using pg::Transaction;
using pg::UniqueViolation;

#define ACCOUNT_COLUMNS                                                           \
    "playfab_id, entity_id, created, last_login, display_name, username, email, " \
    "password_hash, android_device_id, device_model, device_os, device_sealed"

// Replaces a node of the tree in one statement; see TreeReplace for its parameters.
#define TREE_REPLACE                                                                              \
    "WITH gone AS (DELETE FROM tree WHERE (path = ANY($1::text[]) OR (path > $2 AND path < $3)) " \
    "AND path <> ALL($4::text[])), put AS (INSERT INTO tree (path, value) "                       \
    "SELECT * FROM unnest($4::text[], $5::text[]) ON CONFLICT (path) DO UPDATE SET "              \
    "value = excluded.value)"

Account ReadAccount(const Result& r, const DeviceSeal& seal) {
    Account a;
    a.playFabId = r.Text(0, 0);
    a.entityId = r.Text(0, 1);
    a.created = r.Int(0, 2);
    if (!r.IsNull(0, 3))
        a.lastLogin = r.Int(0, 3);
    a.displayName = r.Text(0, 4);
    a.username = r.Text(0, 5);
    a.email = r.Text(0, 6);
    a.passwordHash = r.Text(0, 7);
    a.androidDeviceId = r.IsNull(0, 11) ? r.Text(0, 8) : seal.Open(r.Text(0, 11)).value_or("");
    a.deviceModel = r.Text(0, 9);
    a.deviceOs = r.Text(0, 10);
    return a;
}

// Names this process in its notifications, so that it skips its own.
std::string NewSenderId() {
    std::random_device random;
    return std::to_string(random()) + std::to_string(random());
}

// The schema steps of the repository, applied once each under a lock that every instance
// starting at the same time waits for.
void Migrate(Connection& c) {
    Transaction t(c);
    pg::LockKey(c, "schema migrations");
    c.Exec(
        "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
        "name TEXT NOT NULL, applied TIMESTAMPTZ NOT NULL DEFAULT now())");
    const auto known = static_cast<std::int64_t>(pg::kMigrations.size());
    const auto version = c.Run("SELECT coalesce(max(version), 0) FROM schema_migrations").Int(0, 0);
    if (version > known)
        throw pg::StoreError("the database's schema version " + std::to_string(version) +
                             " is newer than this server knows (" + std::to_string(known) +
                             "); refusing to start");
    for (auto i = version; i < known; ++i) {
        const auto& step = pg::kMigrations[static_cast<size_t>(i)];
        c.Exec(step.sql);
        c.Run("INSERT INTO schema_migrations (version, name) VALUES ($1, $2)",
              {i + 1, std::string(step.name)});
        engine::Log::Info(std::string("[Store] Applied schema step ") + step.name);
    }
    t.Commit();
}

class PgStore final : public Store {
  public:
    PgStore(const std::string& url, int connections, std::string deviceKey)
        : url_(url), sender_(NewSenderId()), seal_(std::move(deviceKey)) {
        {
            Connection first(url);
            Migrate(first);
        }
        for (int i = 0; i < std::max(1, connections); ++i)
            pool_.Add(std::make_unique<Connection>(url));
        listener_ = std::make_unique<pg::Listener>(
            url_, sender_,
            pg::StoreHooks{[this](bool listening) { CacheSessions(listening); },
                           [this](const std::string& login) { ForgetLogin(login); },
                           [this](const std::string& player, const std::string& except) {
                               ForgetSessions(player, except);
                           }});
    }

    std::optional<Account> FindAccount(AccountKey key, const std::string& value) override {
        // In the order of AccountKey; names and e-mails match regardless of ASCII case.
        static const char* const queries[] = {
            "SELECT " ACCOUNT_COLUMNS " FROM accounts WHERE playfab_id = $1",
            "SELECT " ACCOUNT_COLUMNS " FROM accounts WHERE android_device_id = $1",
            "SELECT " ACCOUNT_COLUMNS " FROM accounts WHERE lower(email) = lower($1)",
            "SELECT " ACCOUNT_COLUMNS " FROM accounts WHERE lower(username) = lower($1)",
            "SELECT " ACCOUNT_COLUMNS " FROM accounts WHERE lower(display_name) = lower($1)",
        };
        if (value.empty())
            return std::nullopt;
        Lease c(*this);
        auto r = c->Run(queries[static_cast<size_t>(key)],
                        {key == AccountKey::Device ? seal_.Key(value) : value});
        if (r.Empty())
            return std::nullopt;
        return ReadAccount(r, seal_);
    }

    WriteResult CreateAccount(const Account& a) override {
        const bool device = !a.androidDeviceId.empty();
        Lease c(*this);
        try {
            c->Run(
                "INSERT INTO accounts (playfab_id, entity_id, created, display_name, username, "
                "email, password_hash, android_device_id, device_model, device_os, "
                "device_sealed) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
                {a.playFabId, a.entityId, a.created, OrNull(a.displayName), OrNull(a.username),
                 OrNull(a.email), OrNull(a.passwordHash),
                 OrNull(device ? seal_.Key(a.androidDeviceId) : ""), OrNull(a.deviceModel),
                 OrNull(a.deviceOs),
                 OrNull(device ? seal_.Seal(a.androidDeviceId).value_or("") : "")});
        } catch (const UniqueViolation&) {
            return WriteResult::Conflict;
        }
        return WriteResult::Ok;
    }

    void SetLastLogin(const std::string& id, UnixTime when) override {
        Lease c(*this);
        c->Run("UPDATE accounts SET last_login = $2 WHERE playfab_id = $1", {id, when});
    }

    WriteResult LinkDevice(const std::string& id, const std::string& deviceId,
                           const std::string& model, const std::string& os, bool force) override {
        const std::string key = seal_.Key(deviceId);
        Lease c(*this);
        try {
            Transaction t(*c);
            auto owner = c->Run(
                "SELECT playfab_id FROM accounts WHERE android_device_id = $1 FOR UPDATE", {key});
            if (!owner.Empty() && owner.Text(0, 0) != id) {
                if (!force)
                    return WriteResult::Conflict;
                c->Run(
                    "UPDATE accounts SET android_device_id = NULL, device_model = NULL, "
                    "device_os = NULL, device_sealed = NULL WHERE android_device_id = $1",
                    {key});
            }
            auto changed = c->Run(
                "UPDATE accounts SET android_device_id = $2, device_model = $3, device_os = $4, "
                "device_sealed = $5 WHERE playfab_id = $1",
                {id, key, OrNull(model), OrNull(os), OrNull(seal_.Seal(deviceId).value_or(""))});
            t.Commit();
            return changed.Affected() > 0 ? WriteResult::Ok : WriteResult::NotFound;
        } catch (const UniqueViolation&) {
            return WriteResult::Conflict;  // linked to another account at the same moment
        }
    }

    void UnlinkDevice(const std::string& id) override {
        Lease c(*this);
        c->Run(
            "UPDATE accounts SET android_device_id = NULL, device_model = NULL, "
            "device_os = NULL, device_sealed = NULL WHERE playfab_id = $1",
            {id});
    }

    WriteResult SetCredentials(const std::string& id, const std::string& username,
                               const std::string& email, const std::string& hash) override {
        return Update(
            "UPDATE accounts SET username = $2, email = $3, password_hash = $4 "
            "WHERE playfab_id = $1",
            {id, username, email, hash});
    }

    void SetPasswordHash(const std::string& id, const std::string& hash) override {
        Lease c(*this);
        c->Run("UPDATE accounts SET password_hash = $2 WHERE playfab_id = $1", {id, hash});
    }

    WriteResult SetDisplayName(const std::string& id, const std::string& name) override {
        auto result =
            Update("UPDATE accounts SET display_name = $2 WHERE playfab_id = $1", {id, name});
        if (result == WriteResult::Ok)
            Tell({pg::NamePayload(sender_, id)});
        return result;
    }

    void CreateSession(const NewSession& s) override {
        Lease c(*this);
        c->Run(
            "INSERT INTO sessions (token_hash, playfab_id, expires, ends, login) "
            "VALUES ($1, $3, $4, $5, $1), ($2, $3, $4, $5, $1)",
            {s.ticketHash, s.entityTokenHash, s.playFabId, s.expires, s.ends});
    }

    // Sessions are read on nearly every call. They are kept in memory while the listener hears
    // every change: an instance that ends a session tells the others, which drop it.
    std::optional<Session> FindSession(const std::string& hash, UnixTime now) override {
        std::uint64_t epoch = 0;
        {
            std::lock_guard lock(cacheMutex_);
            auto it = sessions_.find(hash);
            if (it != sessions_.end() && it->second.expires > now && it->second.ends > now)
                return it->second;
            epoch = sessionsEpoch_;
        }
        auto found = FindSessionInDatabase(hash, now);
        std::lock_guard lock(cacheMutex_);
        // An end heard since the read began may concern what was read: then keep nothing.
        if (found && cacheSessions_ && epoch == sessionsEpoch_) {
            if (sessions_.size() >= kCacheLimit)
                sessions_.clear();
            sessions_[hash] = *found;
        }
        return found;
    }

    void ExtendSession(const std::string& hash, UnixTime expires) override {
        {
            std::lock_guard lock(cacheMutex_);
            if (auto it = sessions_.find(hash); it != sessions_.end())
                it->second.expires = expires;
        }
        Lease c(*this);
        c->Run("UPDATE sessions SET expires = $2 WHERE token_hash = $1", {hash, expires});
    }

    void DeleteExpiredSessions(UnixTime now) override {
        {
            std::lock_guard lock(cacheMutex_);
            std::erase_if(sessions_, [&](auto& entry) {
                return entry.second.expires <= now || entry.second.ends <= now;
            });
        }
        Lease c(*this);
        c->Run("DELETE FROM sessions WHERE expires <= $1 OR ends <= $1", {now});
        c->Run("DELETE FROM recovery_tokens WHERE expires <= $1", {now});
    }

    // Forgotten again after the commit: a look-up meanwhile may have kept what it read before.
    void DeleteSessions(const std::string& id, const std::string& exceptLogin) override {
        Lease c(*this);
        Transaction t(*c);
        c->Run("DELETE FROM sessions WHERE playfab_id = $1 AND login IS DISTINCT FROM $2",
               {id, exceptLogin});
        Notify(*c, pg::SessionsPayload(sender_, id, exceptLogin));
        ForgetSessions(id, exceptLogin);
        t.Commit();
        ForgetSessions(id, exceptLogin);
    }

    void DeleteLogin(const std::string& login) override {
        Lease c(*this);
        Transaction t(*c);
        c->Run("DELETE FROM sessions WHERE login = $1", {login});
        Notify(*c, pg::LoginPayload(sender_, login));
        ForgetLogin(login);
        t.Commit();
        ForgetLogin(login);
    }

    void CreateRecoveryToken(const std::string& hash, const std::string& id,
                             UnixTime expires) override {
        Lease c(*this);
        c->Run("INSERT INTO recovery_tokens (token_hash, playfab_id, expires) VALUES ($1, $2, $3)",
               {hash, id, expires});
    }

    std::optional<std::string> ConsumeRecoveryToken(const std::string& hash,
                                                    UnixTime now) override {
        Lease c(*this);
        // One statement: two instances consuming the token at once cannot both succeed.
        auto r = c->Run(
            "DELETE FROM recovery_tokens WHERE token_hash = $1 RETURNING playfab_id, "
            "expires > $2",
            {hash, now});
        if (r.Empty() || r.Text(0, 1) != "t")
            return std::nullopt;
        return r.Text(0, 0);
    }

    // The objects are read on nearly every call of a game: reads that come at once go to the
    // database together (see GroupCall).
    std::vector<EntityObject> GetObjects(const std::string& entityId,
                                         std::int64_t& version) override {
        auto read = objectReads_.Call(entityId);
        version = read.version;
        return std::move(read.objects);
    }

    bool SetObjects(const std::string& entityId, const std::vector<ObjectChange>& changes,
                    std::optional<std::int64_t> expected, std::vector<ObjectSetResult>& results,
                    std::int64_t& newVersion) override {
        Lease c(*this);
        Transaction t(*c);
        pg::LockKey(*c, "objects:" + entityId);
        auto version =
            c->Run("SELECT version FROM entity_versions WHERE entity_id = $1", {entityId});
        const std::int64_t current = version.Empty() ? 0 : version.Int(0, 0);
        if (expected && *expected != current)
            return false;
        results.clear();
        bool any = false;
        for (auto& change : changes) {
            results.push_back(SetObject(*c, entityId, change));
            any |= results.back() != ObjectSetResult::None;
        }
        newVersion = current + (any ? 1 : 0);
        if (any)
            c->Run(
                "INSERT INTO entity_versions (entity_id, version) VALUES ($1, $2) "
                "ON CONFLICT (entity_id) DO UPDATE SET version = excluded.version",
                {entityId, newVersion});
        t.Commit();
        return true;
    }

    json ReadTree(const std::string& path) override {
        Lease c(*this);
        return ReadLocked(*c, path);
    }

    // The most frequent write of the database API: the writes that come at once go together
    // (see WriteTrees); one that must record the client's request id with it goes alone.
    void WriteTree(const std::string& path, const json& value) override {
        if (RequestClaim::AllPending().empty()) {
            if (auto error = treeWrites_.Call({path, value}))
                std::rethrow_exception(error);
            return;
        }
        {
            Lease c(*this);
            Transaction t(*c);
            WriteLocked(*c, path, value);
            t.Commit();
        }
        Tell({pg::TreePayload(sender_, path)});
    }

    void PatchTree(const std::string& path,
                   const std::vector<std::pair<std::string, json>>& children) override {
        {
            Lease c(*this);
            Transaction t(*c);
            for (auto& [rel, value] : children)
                WriteLocked(*c, path + "/" + rel, value);
            t.Commit();
        }
        Tell({pg::TreePayload(sender_, path)});
    }

    CommitResult CommitTrees(const std::vector<TreeCommit>& commits) override {
        std::vector<std::string> news;
        auto result = CommitTreesLocked(commits, news);
        if (result == CommitResult::Ok)
            Tell(news);
        return result;
    }

    std::optional<std::string> FindIdentityOwner(const Identity& identity) override {
        Lease c(*this);
        return pg::FindIdentityOwner(*c, identity);
    }
    std::vector<Identity> GetIdentities(const std::string& playFabId) override {
        Lease c(*this);
        return pg::GetIdentities(*c, playFabId);
    }
    WriteResult LinkIdentity(const std::string& playFabId, const Identity& identity,
                             bool force) override {
        Lease c(*this);
        return pg::LinkIdentity(*c, playFabId, identity, force);
    }
    void UnlinkIdentity(const std::string& playFabId, const std::string& kind) override {
        Lease c(*this);
        pg::UnlinkIdentity(*c, playFabId, kind);
    }

    Ticket CreateTicket(const Ticket& ticket, const MatchRecord& ifPaired) override {
        Lease c(*this);
        return pg::CreateTicket(*c, ticket, ifPaired);
    }
    std::optional<Ticket> FindTicket(const std::string& id) override {
        Lease c(*this);
        return pg::FindTicket(*c, id);
    }
    std::optional<Ticket> CancelTicket(const std::string& id, UnixMs now) override {
        Lease c(*this);
        return pg::CancelTicket(*c, id, now);
    }
    std::optional<MatchRecord> FindMatch(const std::string& id) override {
        Lease c(*this);
        return pg::FindMatch(*c, id);
    }
    std::vector<SharedRecord> GetSharedData(const std::string& matchId) override {
        Lease c(*this);
        return pg::GetSharedData(*c, matchId);
    }
    void SaveMatch(const MatchUpdate& update) override {
        Lease c(*this);
        Transaction t(*c);
        pg::WriteMatch(*c, update);
        t.Commit();
    }
    void UpdateMatch(const std::string& id, const MatchChange& change) override {
        Lease c(*this);
        Transaction t(*c);
        // Holds on every instance, and for a friend match not created yet as well.
        pg::LockKey(*c, "match:" + id);
        if (auto update = change(pg::FindMatch(*c, id)))
            pg::WriteMatch(*c, *update);
        t.Commit();
    }
    std::vector<MatchTurn> GetMatchTurns(const std::string& matchId) override {
        Lease c(*this);
        return pg::GetMatchTurns(*c, matchId);
    }
    std::vector<Outcome> GetOutcomes(const std::string& playFabId) override {
        Lease c(*this);
        return pg::GetOutcomes(*c, playFabId);
    }
    void PurgeMatches(UnixMs before) override {
        Lease c(*this);
        pg::PurgeMatches(*c, before);
    }
    std::vector<Outcome> UnscoredOutcomes(const std::string& playFabId) override {
        Lease c(*this);
        return pg::UnscoredOutcomes(*c, playFabId);
    }
    std::vector<Ticket> UnscoredGivenUpTickets(const std::string& playFabId, UnixMs now) override {
        Lease c(*this);
        return pg::UnscoredGivenUpTickets(*c, playFabId, now);
    }

    std::vector<FriendRelation> LoadRelations(std::size_t& skipped) override {
        Lease c(*this);
        return pg::LoadRelations(*c, skipped);
    }
    std::optional<FriendRelation> FindRelation(const std::array<std::string, 2>& players) override {
        Lease c(*this);
        return pg::FindRelation(*c, players);
    }
    void SaveRelation(const FriendRelation& relation) override {
        {
            Lease c(*this);
            pg::SaveRelation(*c, relation);
        }
        Tell({pg::RelationPayload(sender_, relation.players)});
    }
    void ChangeRelation(const std::array<std::string, 2>& players,
                        const RelationDecision& decide) override {
        {
            Lease c(*this);
            Transaction t(*c);
            pg::LockKey(*c, "pair:" + players[0] + " " + players[1]);
            auto write = decide(pg::FindRelation(*c, players));
            if (write.kind == RelationWrite::Kind::None)
                return;
            if (write.kind == RelationWrite::Kind::Save)
                pg::SaveRelation(*c, write.relation);
            else
                pg::DeleteRelation(*c, players);
            t.Commit();
        }
        Tell({pg::RelationPayload(sender_, players)});
    }
    void DeleteRelation(const std::array<std::string, 2>& players) override {
        {
            Lease c(*this);
            pg::DeleteRelation(*c, players);
        }
        Tell({pg::RelationPayload(sender_, players)});
    }

    void HearOthers(OutsideChanges changes) override { listener_->Set(std::move(changes)); }
    bool Shared() const override { return true; }

    AnalyticsResult AddAnalytics(const AnalyticsBatch& batch, std::size_t dailyLimit) override {
        Lease c(*this);
        return pg::AddAnalytics(*c, batch, dailyLimit);
    }
    std::map<std::string, std::int64_t> AnalyticsSummary(const std::string& day) override {
        Lease c(*this);
        return pg::AnalyticsSummary(*c, day);
    }

    std::optional<KeptReply> FindReply(const std::string& playFabId,
                                       const std::string& requestId) override {
        Lease c(*this);
        auto r = c->Run(
            "SELECT fingerprint, status, body FROM request_replies "
            "WHERE playfab_id = $1 AND request_id = $2",
            {playFabId, requestId});
        if (r.Empty())
            return std::nullopt;
        KeptReply kept{r.Text(0, 0), std::nullopt, r.Text(0, 2)};
        if (!r.IsNull(0, 1))
            kept.status = static_cast<unsigned>(r.Int(0, 1));
        return kept;
    }
    void KeepReply(const RequestKey& key, unsigned status, const std::string& body,
                   UnixTime now) override {
        Lease c(*this);
        Transaction t(*c);
        // The id went to disk with the write; its answer need not wait for a sync of its own
        // (after a crash of the database a retry hears "applied, answer lost" at worst).
        c->Exec("SET LOCAL synchronous_commit = off");
        c->Run(
            "INSERT INTO request_replies (playfab_id, request_id, fingerprint, created, status, "
            "body) VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (playfab_id, request_id) "
            "DO UPDATE SET status = excluded.status, body = excluded.body",
            {key.playFabId, key.requestId, key.fingerprint, now, static_cast<int>(status), body});
        t.Commit();
    }
    void PurgeReplies(UnixTime before) override {
        Lease c(*this);
        c->Run("DELETE FROM request_replies WHERE created < $1", {before});
    }

  private:
    // A connection borrowed for one call, connected again if the database dropped it.
    class Lease : public ConnectionPool<Connection>::Lease {
      public:
        explicit Lease(PgStore& store) : ConnectionPool<Connection>::Lease(store.pool_) {
            (*this)->Revive();
        }
    };

    // The commits in one transaction; the news of their writes for the other instances.
    CommitResult CommitTreesLocked(const std::vector<TreeCommit>& commits,
                                   std::vector<std::string>& news) {
        Lease c(*this);
        Transaction t(*c);
        LockGuards(*c, commits);
        for (const auto& commit : commits) {
            for (auto& [path, value] : commit.guards)
                if (ReadLocked(*c, path) != value)
                    return CommitResult::Stale;
            if (!commit.resultId.empty() && !pg::MarkScored(*c, commit.resultId, commit.playFabId))
                return CommitResult::AlreadyScored;
            for (auto& [path, value] : commit.defaults) {
                DefaultLocked(*c, path, value);
                news.push_back(pg::TreePayload(sender_, path));
            }
            for (auto& [path, value] : commit.writes) {
                WriteLocked(*c, path, value);
                news.push_back(pg::TreePayload(sender_, path));
            }
        }
        t.Commit();
        return CommitResult::Ok;
    }

    struct ObjectsRead {
        std::int64_t version = 0;
        std::vector<EntityObject> objects;
    };

    // One statement sees one moment: each version belongs to the objects read with it. A key
    // given twice is read twice, as callers of distinct entities would be.
    std::vector<ObjectsRead> ReadObjects(const std::vector<std::string>& entityIds) {
        Lease c(*this);
        auto r = c->Run(
            "SELECT k.n, coalesce(v.version, 0), o.name, o.json "
            "FROM unnest($1::text[]) WITH ORDINALITY AS k(id, n) "
            "LEFT JOIN entity_versions v ON v.entity_id = k.id "
            "LEFT JOIN entity_objects o ON o.entity_id = k.id ORDER BY k.n, o.name",
            {tree::ArrayLiteral(entityIds)});
        std::vector<ObjectsRead> reads(entityIds.size());
        for (int i = 0; i < r.Rows(); ++i) {
            auto& read = reads.at(static_cast<size_t>(r.Int(i, 0) - 1));
            read.version = r.Int(i, 1);
            if (!r.IsNull(i, 2))
                read.objects.push_back({r.Text(i, 2), r.Text(i, 3)});
        }
        return reads;
    }

    std::optional<Session> FindSessionInDatabase(const std::string& hash, UnixTime now) {
        Lease c(*this);
        auto r = c->Run(
            "SELECT s.playfab_id, a.entity_id, s.expires, s.ends, s.login FROM sessions s "
            "JOIN accounts a ON a.playfab_id = s.playfab_id "
            "WHERE s.token_hash = $1 AND s.expires > $2 AND s.ends > $2",
            {hash, now});
        if (r.Empty())
            return std::nullopt;
        return Session{r.Text(0, 0), r.Text(0, 1), r.Int(0, 2), r.Int(0, 3), r.Text(0, 4)};
    }

    // While the listener is down, ends told meanwhile are missed: nothing is kept then, and
    // what was kept before goes.
    void CacheSessions(bool listening) {
        std::lock_guard lock(cacheMutex_);
        cacheSessions_ = listening;
        sessions_.clear();
        ++sessionsEpoch_;
    }
    void ForgetLogin(const std::string& login) {
        std::lock_guard lock(cacheMutex_);
        std::erase_if(sessions_, [&](auto& entry) { return entry.second.login == login; });
        ++sessionsEpoch_;
    }
    void ForgetSessions(const std::string& player, const std::string& exceptLogin) {
        std::lock_guard lock(cacheMutex_);
        std::erase_if(sessions_, [&](auto& entry) {
            return entry.second.playFabId == player && entry.second.login != exceptLogin;
        });
        ++sessionsEpoch_;
    }

    WriteResult Update(const char* sql, std::initializer_list<pg::Value> params) {
        Lease c(*this);
        try {
            return c->Run(sql, params).Affected() > 0 ? WriteResult::Ok : WriteResult::NotFound;
        } catch (const UniqueViolation&) {
            return WriteResult::Conflict;
        }
    }

    static ObjectSetResult SetObject(Connection& c, const std::string& entityId,
                                     const ObjectChange& change) {
        auto old = c.Run("SELECT json FROM entity_objects WHERE entity_id = $1 AND name = $2",
                         {entityId, change.name});
        const bool existed = !old.Empty();
        if (!change.json) {
            if (!existed)
                return ObjectSetResult::None;
            c.Run("DELETE FROM entity_objects WHERE entity_id = $1 AND name = $2",
                  {entityId, change.name});
            return ObjectSetResult::Deleted;
        }
        if (existed && old.Text(0, 0) == *change.json)
            return ObjectSetResult::None;
        c.Run(
            "INSERT INTO entity_objects (entity_id, name, json) VALUES ($1, $2, $3) "
            "ON CONFLICT (entity_id, name) DO UPDATE SET json = excluded.json",
            {entityId, change.name, *change.json});
        return existed ? ObjectSetResult::Updated : ObjectSetResult::Created;
    }

    static json ReadLocked(Connection& c, const std::string& path) {
        auto r = c.Run(
            "SELECT path, value FROM tree WHERE path = $1 OR (path > $2 AND path < $3) "
            "ORDER BY path",
            {path, path + "/", tree::SubtreeEnd(path)});
        std::vector<std::pair<std::string, std::string>> rows;
        for (int i = 0; i < r.Rows(); ++i)
            rows.emplace_back(r.Text(i, 0), r.Text(i, 1));
        return tree::Build(path, rows);
    }

    static void WriteLocked(Connection& c, const std::string& path, const json& value) {
        c.Run(TREE_REPLACE " SELECT 1", TreeReplace(path, value));
    }

    // Only where nothing is stored at, above or below the path. A row of the path that another
    // transaction writes meanwhile wins: the insert waits for it, then leaves it.
    static void DefaultLocked(Connection& c, const std::string& path, const json& value) {
        c.Run(
            "INSERT INTO tree (path, value) SELECT * FROM unnest($4::text[], $5::text[]) "
            "WHERE NOT EXISTS (SELECT 1 FROM tree WHERE path = ANY($1::text[]) OR "
            "(path > $2 AND path < $3)) ON CONFLICT (path) DO NOTHING",
            TreeReplace(path, value));
    }

    // In the order they came: a later write of the same node wins, as it would alone. Their
    // news follows in a transaction of its own (see Tell), sent at the same time. When the
    // batch fails (such as a deadlock with another instance's batch writing the same nodes in
    // the other order), each write is made on its own, so only a write that fails alone fails.
    std::vector<std::exception_ptr> WriteTrees(
        const std::vector<std::pair<std::string, json>>& writes) {
        pg::Connection::Batch batch{TREE_REPLACE " SELECT 1", {}};
        std::vector<std::string> news;
        for (auto& [path, value] : writes) {
            auto params = TreeReplace(path, value);
            batch.calls.emplace_back(params.begin(), params.end());
            news.push_back(pg::TreePayload(sender_, path));
        }
        std::vector<std::exception_ptr> errors(writes.size());
        Lease c(*this);
        // A lost connection throws to every caller: what committed is not known.
        auto failures =
            c->RunBatches({batch, {kNotify, {{pg::kChannel, tree::ArrayLiteral(news)}}}});
        if (failures[0].empty() && failures[1].empty())
            return errors;
        if (!failures[0].empty())
            for (std::size_t i = 0; i < writes.size(); ++i)
                errors[i] = OnItsOwn(*c, batch.sql, batch.calls[i]);
        // The news of each write made, on its own: one refused must not lose the others.
        for (std::size_t i = 0; i < writes.size(); ++i)
            if (!errors[i])
                errors[i] = OnItsOwn(*c, kNotify, {pg::kChannel, tree::ArrayLiteral({news[i]})});
        return errors;
    }

    // What running the statement alone threw, if anything.
    static std::exception_ptr OnItsOwn(Connection& c, const char* sql,
                                       const std::vector<pg::Value>& params) {
        try {
            c.Run(sql, params);
        } catch (const pg::StoreError&) {
            return std::current_exception();
        }
        return nullptr;
    }

    // The parameters of TREE_REPLACE: what goes ($1 to $4, the leaves written again excepted:
    // those are updated in place, so a node written over and over keeps its rows instead of
    // leaving dead ones behind in the table and index) and the leaves ($4, $5).
    static std::array<pg::Value, 5> TreeReplace(const std::string& path, const json& value) {
        tree::Rows leaves;
        tree::Flatten(path, value, leaves);
        std::vector<std::string> paths, values;
        for (auto& [p, v] : leaves) {
            paths.push_back(p);
            values.push_back(v);
        }
        // The node, everything below it and the leaves above it, which become objects.
        auto replaced = tree::Ancestors(path);
        replaced.push_back(path);
        return {tree::ArrayLiteral(replaced), path + "/", tree::SubtreeEnd(path),
                tree::ArrayLiteral(paths), tree::ArrayLiteral(values)};
    }

    // The guarded nodes of a batch, locked in one order so two batches cannot wait on each
    // other; held to the commit, so no other instance writes them between check and write.
    static void LockGuards(Connection& c, const std::vector<TreeCommit>& commits) {
        std::vector<std::string> guards;
        for (auto& commit : commits)
            for (auto& guard : commit.guards)
                guards.push_back(guard.first);
        std::sort(guards.begin(), guards.end());
        guards.erase(std::unique(guards.begin(), guards.end()), guards.end());
        for (auto& guard : guards)
            pg::LockKey(c, "tree:" + guard);
    }

    // Delivered to the other instances when the transaction commits, and only then: an ended
    // session must never outlive its end on another instance.
    static void Notify(Connection& c, const std::string& payload) {
        c.Run("SELECT pg_notify($1, $2)", {pg::kChannel, payload});
    }

    // Told after the write committed, in a transaction of its own that waits for no sync, with
    // the news of the writes that came at once (see GroupCall): PostgreSQL commits notifying
    // transactions one at a time under one lock of the whole cluster, so one notification per
    // write, waiting for its sync, would queue the writes of every instance behind each other.
    // The news holds no data (the write it tells of is on disk already) and is not kept over a
    // crash anyway; a crash in between loses the news, never the write: the other instances
    // show it with the node's next change.
    void Tell(const std::vector<std::string>& payloads) {
        if (payloads.empty())
            return;
        if (auto error = tells_.Call(payloads))
            std::rethrow_exception(error);
    }
    // When the batch's news is refused, each caller's is sent on its own, so that only the
    // refused one fails.
    std::vector<std::exception_ptr> SendNews(const std::vector<std::vector<std::string>>& batch) {
        std::vector<std::string> payloads;
        for (auto& news : batch)
            payloads.insert(payloads.end(), news.begin(), news.end());
        Lease c(*this);
        std::vector<std::exception_ptr> errors(batch.size());
        auto error = OnItsOwn(*c, kNotify, {pg::kChannel, tree::ArrayLiteral(payloads)});
        if (error && batch.size() == 1)
            errors[0] = error;
        else if (error)
            for (std::size_t i = 0; i < batch.size(); ++i)
                errors[i] = OnItsOwn(*c, kNotify, {pg::kChannel, tree::ArrayLiteral(batch[i])});
        return errors;
    }

    static constexpr const char* kNotify =
        "SELECT pg_notify($1, news) FROM (SELECT set_config('synchronous_commit', 'off', "
        "true)) AS unsynced, unnest($2::text[]) AS news";

    std::string url_;
    std::string sender_;
    DeviceSeal seal_;
    ConnectionPool<Connection> pool_;
    // A few batches in flight keep the database busy while a batch is under way.
    static constexpr std::size_t kReadsInFlight = 4;
    GroupCall<std::string, ObjectsRead> objectReads_{
        kReadsInFlight, [this](const std::vector<std::string>& ids) { return ReadObjects(ids); }};
    // The next batch forms while one waits for its sync. Two batches writing the same nodes in
    // the other order wait for each other until PostgreSQL breaks the deadlock (after a second);
    // WriteTrees then makes the failed batch's writes one by one.
    static constexpr std::size_t kWritesInFlight = 2;
    GroupCall<std::pair<std::string, json>, std::exception_ptr> treeWrites_{
        kWritesInFlight,
        [this](const std::vector<std::pair<std::string, json>>& w) { return WriteTrees(w); }};
    // One batch at a time: PostgreSQL runs them one at a time anyway.
    GroupCall<std::vector<std::string>, std::exception_ptr> tells_{
        1, [this](const std::vector<std::vector<std::string>>& batch) { return SendNews(batch); }};
    static constexpr std::size_t kCacheLimit = 200000;
    std::mutex cacheMutex_;
    std::unordered_map<std::string, Session> sessions_;  // by token hash
    std::uint64_t sessionsEpoch_ = 0;                    // counts the ends heard
    bool cacheSessions_ = false;
    std::unique_ptr<pg::Listener> listener_;  // last: it stops before the rest goes
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& url, int connections,
                                         std::string deviceKey) {
    return std::make_unique<PgStore>(url, connections, std::move(deviceKey));
}

std::unique_ptr<Store> OpenStore(const std::string& database, int connections,
                                 std::string deviceKey) {
    if (IsPostgresUrl(database))
        return OpenPostgresStore(database, connections, std::move(deviceKey));
    return OpenSqliteStore(database, connections, std::move(deviceKey));
}

}  // namespace server::store
