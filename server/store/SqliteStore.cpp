/*
 * Keeps a game server's accounts, sessions, entity objects, path/value tree, matches, friend
 * relations, analytics and kept replies in one SQLite file. The constructor brings the schema up
 * to date on a connection of its own, then fills a pool from which a call leases a connection,
 * with a Transaction around statements that belong together. Accounts by player id, identities,
 * sessions, entity objects and matches also have copies in memory, so a new write to such rows
 * must update or drop the copy too. Epoch counters keep a slow read from putting back an object or
 * match that was written meanwhile.
 */
#include <algorithm>
#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "store/AnalyticsTables.h"
#include "store/Checkpointer.h"
#include "store/ConnectionPool.h"
#include "store/DeviceSeal.h"
#include "store/FriendTable.h"
#include "store/GroupCommit.h"
#include "store/IdentityTables.h"
#include "store/MatchTables.h"
#include "store/ReadCache.h"
#include "store/Sqlite.h"
#include "store/Store.h"
#include "store/TreeRows.h"
#include "store/WalSync.h"

namespace server::store {
namespace {

using nlohmann::json;

using sqlite::Connection;
using sqlite::Statement;
using sqlite::StoreError;
using sqlite::Transaction;

// Each step adds to the schema; applied steps are counted in user_version.
const char* const kMigrations[] = {
    R"(CREATE TABLE accounts (
         playfab_id TEXT PRIMARY KEY,
         entity_id TEXT NOT NULL UNIQUE,
         created INTEGER NOT NULL,
         last_login INTEGER,
         display_name TEXT UNIQUE COLLATE NOCASE,
         username TEXT UNIQUE COLLATE NOCASE,
         email TEXT UNIQUE COLLATE NOCASE,
         password_hash TEXT,
         android_device_id TEXT UNIQUE,
         device_model TEXT,
         device_os TEXT);
       CREATE TABLE sessions (
         token_hash TEXT PRIMARY KEY,
         playfab_id TEXT NOT NULL REFERENCES accounts(playfab_id),
         expires INTEGER NOT NULL) WITHOUT ROWID;
       CREATE INDEX sessions_expires ON sessions(expires);
       CREATE TABLE recovery_tokens (
         token_hash TEXT PRIMARY KEY,
         playfab_id TEXT NOT NULL REFERENCES accounts(playfab_id),
         expires INTEGER NOT NULL) WITHOUT ROWID;
       CREATE TABLE entity_objects (
         entity_id TEXT NOT NULL,
         name TEXT NOT NULL,
         json TEXT NOT NULL,
         PRIMARY KEY (entity_id, name)) WITHOUT ROWID;
       CREATE TABLE entity_versions (
         entity_id TEXT PRIMARY KEY,
         version INTEGER NOT NULL) WITHOUT ROWID;
       CREATE TABLE tree (
         path TEXT PRIMARY KEY,
         value TEXT NOT NULL) WITHOUT ROWID;)",
    matches::kSchema,
    matches::kScoredSchema,
    friends::kSchema,
    // Sessions get an end they cannot slide past, and the login that pairs ticket and token.
    R"(ALTER TABLE sessions ADD COLUMN ends INTEGER NOT NULL DEFAULT 0;
       ALTER TABLE sessions ADD COLUMN login TEXT;
       UPDATE sessions SET ends = expires + 7 * 86400, login = token_hash;
       CREATE INDEX sessions_player ON sessions(playfab_id);)",
    // android_device_id holds the device id's keyed hash, device_sealed the id encrypted.
    "ALTER TABLE accounts ADD COLUMN device_sealed TEXT;",
    identities::kSchema,
    matches::kTurnsSchema,
    analytics::kSchema,
    // Writes with a client request id and their answers (status NULL until it is kept).
    R"(CREATE TABLE request_replies (
         playfab_id TEXT NOT NULL,
         request_id TEXT NOT NULL,
         fingerprint TEXT NOT NULL,
         created INTEGER NOT NULL,
         status INTEGER,
         body TEXT,
         PRIMARY KEY (playfab_id, request_id)) WITHOUT ROWID;
       CREATE INDEX request_replies_created ON request_replies(created);)",
};

// ReadAccount takes these by position, so the two change together: a column added at the end here
// is index 12 there, and one added in the middle shifts all indexes after it.
const char* kAccountColumns =
    "playfab_id, entity_id, created, last_login, display_name, username, email, password_hash, "
    "android_device_id, device_model, device_os, device_sealed";

// Expects a row selected with kAccountColumns and already stepped to. A NULL last_login leaves
// lastLogin unset, so an account that never logged in differs from one with a login at time 0.
Account ReadAccount(const Statement& s, const DeviceSeal& seal) {
    Account a;
    a.playFabId = s.Text(0);
    a.entityId = s.Text(1);
    a.created = s.Int(2);
    if (!s.IsNull(3))
        a.lastLogin = s.Int(3);
    a.displayName = s.Text(4);
    a.username = s.Text(5);
    a.email = s.Text(6);
    a.passwordHash = s.Text(7);
    // With a sealed copy the id is decrypted from it, and a copy that cannot be opened reads as an
    // empty id instead of failing the whole account. Without one, whatever android_device_id holds
    // is returned as it stands.
    a.androidDeviceId = s.IsNull(11) ? s.Text(8) : seal.Open(s.Text(11)).value_or("");
    a.deviceModel = s.Text(9);
    a.deviceOs = s.Text(10);
    return a;
}

class SqliteStore final : public Store {
  public:
    // The first connection lives only in the inner block, so the migrations and the log truncation
    // in SealDevices run before any pooled connection is open, and the pooled ones start on the
    // finished schema. An exception on the way leaves no store behind.
    SqliteStore(const std::string& file, int connections, std::string deviceKey)
        : seal_(std::move(deviceKey)), walSync_(file) {
        {
            Connection first(file);
            Migrate(first);
            if (seal_.Keyed())
                SealDevices(first);
        }
        // Made before the loop because each connection is handed to it before going into the pool.
        checkpointer_ = std::make_unique<sqlite::Checkpointer>(file);
        // A count of 0 or less still opens one connection, since a Lease needs at least one to
        // take.
        for (int i = 0; i < std::max(1, connections); ++i) {
            auto c = std::make_unique<Connection>(file);
            checkpointer_->Adopt(*c);
            pool_.Add(std::move(c));
        }
    }

    // Only lookups by player id go through accounts_, because that is the key by which writers
    // forget an entry; email, username, display name and device lookups read the file each time.
    // The cached type is an optional, so it can also hold "no such account".
    std::optional<Account> FindAccount(AccountKey key, const std::string& value) override {
        // In the order of AccountKey; the column names are fixed texts, the value is bound.
        static const std::string queries[] = {
            std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE playfab_id = ?1",
            std::string("SELECT ") + kAccountColumns +
                " FROM accounts WHERE android_device_id = ?1",
            std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE email = ?1",
            std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE username = ?1",
            std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE display_name = ?1",
        };
        // The enum value is used as the index unchecked: a key added to AccountKey without its
        // query here would read past the end of the array.
        const std::string* sql = &queries[static_cast<size_t>(key)];
        if (value.empty())
            return std::nullopt;
        if (key == AccountKey::PlayFabId)
            return accounts_.Get(value, [&] { return FindAccountInFile(*sql, value); });
        // The column holds what Key makes of a device id, so the value searched for goes through
        // the same function that CreateAccount and LinkDevice use before they store it.
        return FindAccountInFile(*sql, key == AccountKey::Device ? seal_.Key(value) : value);
    }

    std::optional<Account> FindAccountInFile(const std::string& sql, const std::string& value) {
        Lease c(*this);
        auto s = c->Prepare(sql.c_str());
        s.Bind(1, value);
        if (!s.Step())
            return std::nullopt;
        return ReadAccount(s, seal_);
    }

    WriteResult CreateAccount(const Account& a) override {
        // Locals are destroyed in reverse order, so the connection goes back first and the cache
        // forgets the id last, on a return and on an exception alike. Forgetting before the write
        // were done would let a concurrent FindAccount read the old state and cache it again.
        AccountWrite forget{accounts_, a.playFabId};
        Lease c(*this);
        try {
            auto s = c->Prepare(
                "INSERT INTO accounts (playfab_id, entity_id, created, display_name, username, "
                "email, password_hash, android_device_id, device_model, device_os, device_sealed) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
            s.Bind(1, a.playFabId).Bind(2, a.entityId).Bind(3, a.created);
            // These columns are UNIQUE, and SQLite lets any number of rows hold NULL there. Two
            // accounts without an email can therefore coexist, whereas two empty strings would
            // conflict.
            s.BindOrNull(4, a.displayName).BindOrNull(5, a.username).BindOrNull(6, a.email);
            s.BindOrNull(7, a.passwordHash);
            s.BindOrNull(8, a.androidDeviceId.empty() ? "" : seal_.Key(a.androidDeviceId));
            s.BindOrNull(9, a.deviceModel).BindOrNull(10, a.deviceOs);
            s.BindOrNull(
                11, a.androidDeviceId.empty() ? "" : seal_.Seal(a.androidDeviceId).value_or(""));
            s.Run();
        } catch (const Statement::ConstraintError&) {
            // Any of the unique columns can bring this about, the player id included, and the
            // caller is not told which. The display name, username and email compare without ASCII
            // case, so "Ann" conflicts with "ann".
            return WriteResult::Conflict;
        }
        return WriteResult::Ok;
    }

    // An id without an account matches no row and is not reported.
    void SetLastLogin(const std::string& id, UnixTime when) override {
        AccountWrite forget{accounts_, id};
        Lease c(*this);
        c->Prepare("UPDATE accounts SET last_login = ?2 WHERE playfab_id = ?1")
            .Bind(1, id)
            .Bind(2, when)
            .Run();
    }

    // Looks up who holds the device, takes it from that account if force allows, and gives it to
    // id, all in one transaction. Linking a device that id already holds passes the owner check
    // and just refreshes the model, system and sealed copy.
    WriteResult LinkDevice(const std::string& id, const std::string& deviceId,
                           const std::string& model, const std::string& os, bool force) override {
        const std::string key = seal_.Key(deviceId);
        AccountWrite forget{accounts_, id};
        Lease c(*this);
        Transaction t(*c);
        {
            auto owner = c->Prepare("SELECT playfab_id FROM accounts WHERE android_device_id = ?1");
            owner.Bind(1, key);
            if (owner.Step() && owner.Text(0) != id) {
                // Leaves before anything was written, so the uncommitted transaction has nothing
                // to undo.
                if (!force)
                    return WriteResult::Conflict;
                // The former owner's account changes as well; forgetting id alone would leave a
                // cached copy that still shows the device on the other account.
                forget.others = true;
                // The device column is UNIQUE, so the former owner has to lose the value before id
                // can receive it; the other way round the second UPDATE would fail.
                c->Prepare(
                     "UPDATE accounts SET android_device_id = NULL, device_model = NULL, "
                     "device_os = NULL, device_sealed = NULL WHERE android_device_id = ?1")
                    .Bind(1, key)
                    .Run();
            }
        }
        auto s = c->Prepare(
            "UPDATE accounts SET android_device_id = ?2, device_model = ?3, device_os = ?4, "
            "device_sealed = ?5 WHERE playfab_id = ?1");
        s.Bind(1, id).Bind(2, key).BindOrNull(3, model).BindOrNull(4, os);
        s.BindOrNull(5, seal_.Seal(deviceId).value_or(""));
        s.Run();
        // Counts the rows of the latest UPDATE on this connection, which is the one for id and not
        // the clearing of a former owner. A further write placed before this line would change the
        // answer.
        bool changed = sqlite3_changes(c->Handle()) > 0;
        t.Commit();
        return changed ? WriteResult::Ok : WriteResult::NotFound;
    }

    void UnlinkDevice(const std::string& id) override {
        AccountWrite forget{accounts_, id};
        Lease c(*this);
        c->Prepare(
             "UPDATE accounts SET android_device_id = NULL, device_model = NULL, "
             "device_os = NULL, device_sealed = NULL WHERE playfab_id = ?1")
            .Bind(1, id)
            .Run();
    }

    // One statement sets all three values, so a username or email already in use leaves the old
    // password hash in place as well.
    WriteResult SetCredentials(const std::string& id, const std::string& username,
                               const std::string& email, const std::string& hash) override {
        AccountWrite forget{accounts_, id};
        Lease c(*this);
        try {
            auto s = c->Prepare(
                "UPDATE accounts SET username = ?2, email = ?3, password_hash = ?4 "
                "WHERE playfab_id = ?1");
            s.Bind(1, id).Bind(2, username).Bind(3, email).Bind(4, hash);
            s.Run();
        } catch (const Statement::ConstraintError&) {
            return WriteResult::Conflict;
        }
        // SQLite counts a matched row even when its new values equal the old ones, so 0 means that
        // no account has this id, not that nothing differed.
        return sqlite3_changes(c->Handle()) > 0 ? WriteResult::Ok : WriteResult::NotFound;
    }

    void SetPasswordHash(const std::string& id, const std::string& hash) override {
        AccountWrite forget{accounts_, id};
        Lease c(*this);
        c->Prepare("UPDATE accounts SET password_hash = ?2 WHERE playfab_id = ?1")
            .Bind(1, id)
            .Bind(2, hash)
            .Run();
    }

    WriteResult SetDisplayName(const std::string& id, const std::string& name) override {
        AccountWrite forget{accounts_, id};
        Lease c(*this);
        try {
            c->Prepare("UPDATE accounts SET display_name = ?2 WHERE playfab_id = ?1")
                .Bind(1, id)
                .Bind(2, name)
                .Run();
        } catch (const Statement::ConstraintError&) {
            return WriteResult::Conflict;
        }
        return sqlite3_changes(c->Handle()) > 0 ? WriteResult::Ok : WriteResult::NotFound;
    }

    // Stores two rows, one for the ticket and one for the entity token, so that either hash finds
    // the session. The transaction keeps a login from ending up with only one of them.
    void CreateSession(const NewSession& session) override {
        Lease c(*this);
        Transaction t(*c);
        // Both rows carry the ticket's hash as their login. That shared value lets DeleteLogin
        // remove the pair and DeleteSessions spare it.
        for (auto* hash : {&session.ticketHash, &session.entityTokenHash}) {
            c->Prepare(
                 "INSERT INTO sessions (token_hash, playfab_id, expires, ends, login) "
                 "VALUES (?1, ?2, ?3, ?4, ?5)")
                .Bind(1, *hash)
                .Bind(2, session.playFabId)
                .Bind(3, session.expires)
                .Bind(4, session.ends)
                .Bind(5, session.ticketHash)
                .Run();
        }
        t.Commit();
    }

    // Answers from memory when it can, else from the file, and remembers only sessions that were
    // found. An unknown hash is looked up in the file each time, so random tokens do not fill the
    // cache.
    std::optional<Session> FindSession(const std::string& hash, UnixTime now) override {
        {
            std::shared_lock lock(cacheMutex_);
            auto it = sessions_.find(hash);
            // A cached session has to pass both limits, as in the file query. With expires 200 and
            // ends 150 it is refused from 150 on, however far expires was moved. An entry past its
            // time is not erased here, because the shared lock allows reading only.
            if (it != sessions_.end() && it->second.expires > now && it->second.ends > now)
                return it->second;
        }
        auto found = FindSessionInFile(hash, now);
        if (found)
            RememberSession(hash, *found);
        return found;
    }

    // The join supplies the entity id, which the sessions table does not hold. The columns are
    // selected in the order in which Session is filled below.
    std::optional<Session> FindSessionInFile(const std::string& hash, UnixTime now) {
        Lease c(*this);
        auto s = c->Prepare(
            "SELECT s.playfab_id, a.entity_id, s.expires, s.ends, s.login FROM sessions s "
            "JOIN accounts a ON a.playfab_id = s.playfab_id "
            "WHERE s.token_hash = ?1 AND s.expires > ?2 AND s.ends > ?2");
        s.Bind(1, hash).Bind(2, now);
        if (!s.Step())
            return std::nullopt;
        return Session{s.Text(0), s.Text(1), s.Int(2), s.Int(3), s.Text(4)};
    }

    // Moves only expires; ends stays as the login set it and caps the session's life. A session
    // that is not in memory is changed in the file alone and picks up the new value when it is
    // next loaded.
    void ExtendSession(const std::string& hash, UnixTime expires) override {
        {
            std::unique_lock lock(cacheMutex_);
            if (auto it = sessions_.find(hash); it != sessions_.end())
                it->second.expires = expires;
        }
        Lease c(*this);
        c->Prepare("UPDATE sessions SET expires = ?2 WHERE token_hash = ?1")
            .Bind(1, hash)
            .Bind(2, expires)
            .Run();
    }

    // The test is the exact opposite of the one in FindSession: a session with expires equal to
    // now is already invalid there and is deleted here. Recovery tokens past their time go in the
    // same call.
    void DeleteExpiredSessions(UnixTime now) override {
        {
            std::unique_lock lock(cacheMutex_);
            std::erase_if(sessions_, [&](auto& entry) {
                return entry.second.expires <= now || entry.second.ends <= now;
            });
        }
        Lease c(*this);
        c->Prepare("DELETE FROM sessions WHERE expires <= ?1 OR ends <= ?1").Bind(1, now).Run();
        c->Prepare("DELETE FROM recovery_tokens WHERE expires <= ?1").Bind(1, now).Run();
    }

    // Ends the player's sessions apart from the login named by exceptLogin, whose ticket and
    // entity token both stay because they share that login value.
    void DeleteSessions(const std::string& id, const std::string& exceptLogin) override {
        {
            std::unique_lock lock(cacheMutex_);
            std::erase_if(sessions_, [&](auto& entry) {
                return entry.second.playFabId == id && entry.second.login != exceptLogin;
            });
        }
        Lease c(*this);
        // IS NOT also holds for a row whose login is NULL, which the schema allows. With <> the
        // comparison would give NULL and such a session would survive.
        c->Prepare("DELETE FROM sessions WHERE playfab_id = ?1 AND login IS NOT ?2")
            .Bind(1, id)
            .Bind(2, exceptLogin)
            .Run();
    }

    void DeleteLogin(const std::string& login) override {
        {
            std::unique_lock lock(cacheMutex_);
            std::erase_if(sessions_, [&](auto& entry) { return entry.second.login == login; });
        }
        Lease c(*this);
        c->Prepare("DELETE FROM sessions WHERE login = ?1").Bind(1, login).Run();
    }

    void CreateRecoveryToken(const std::string& hash, const std::string& id,
                             UnixTime expires) override {
        Lease c(*this);
        c->Prepare(
             "INSERT INTO recovery_tokens (token_hash, playfab_id, expires) VALUES (?1, ?2, ?3)")
            .Bind(1, hash)
            .Bind(2, id)
            .Bind(3, expires)
            .Run();
    }

    // Returns the player id for a token that is still valid. Reading and deleting in one
    // transaction make a token good for a single use, even when two calls bring the same hash at
    // once.
    std::optional<std::string> ConsumeRecoveryToken(const std::string& hash,
                                                    UnixTime now) override {
        Lease c(*this);
        Transaction t(*c);
        std::optional<std::string> id;
        {
            auto s = c->Prepare(
                "SELECT playfab_id FROM recovery_tokens WHERE token_hash = ?1 AND expires > ?2");
            s.Bind(1, hash).Bind(2, now);
            if (s.Step())
                id = s.Text(0);
        }
        // Runs whether or not the SELECT matched, so a token presented too late is removed too
        // while the caller gets nullopt.
        c->Prepare("DELETE FROM recovery_tokens WHERE token_hash = ?1").Bind(1, hash).Run();
        t.Commit();
        return id;
    }

    // Gives the objects and, through version, the number that SetObjects can later be asked to
    // expect. A miss notes the epoch, reads the file without holding the lock, and stores the
    // result only if the epoch is still the same.
    std::vector<EntityObject> GetObjects(const std::string& entityId,
                                         std::int64_t& version) override {
        {
            std::shared_lock lock(cacheMutex_);
            if (auto it = objects_.find(entityId); it != objects_.end()) {
                version = it->second.version;
                return it->second.objects;
            }
        }
        std::uint64_t epoch = 0;
        {
            std::shared_lock lock(cacheMutex_);
            // Has to be taken before the file is read. Taken afterwards, it would already include
            // a write that the read had missed, and the stale result would be kept.
            epoch = objectsEpoch_;
        }
        CachedObjects cached;
        cached.objects = GetObjectsFromFile(entityId, cached.version);
        version = cached.version;
        // A write since the read began may have made what was read stale: then keep nothing.
        std::unique_lock lock(cacheMutex_);
        // One counter serves all entities, so a write to another entity also keeps this result out
        // of the cache; that costs one more read later. The caller gets what was read either way.
        if (epoch == objectsEpoch_) {
            // A full map is emptied as a whole instead of tracking which entry is oldest. Nothing
            // is lost, since later reads fill it again from the file.
            if (objects_.size() >= kCacheLimit)
                objects_.clear();
            objects_[entityId] = cached;
        }
        return cached.objects;
    }

    std::vector<EntityObject> GetObjectsFromFile(const std::string& entityId,
                                                 std::int64_t& version) {
        Lease c(*this);
        std::vector<EntityObject> objects;
        {
            auto v = c->Prepare("SELECT version FROM entity_versions WHERE entity_id = ?1");
            v.Bind(1, entityId);
            // An entity that was never written has no version row and counts as version 0, just as
            // in SetObjectsInFile.
            version = v.Step() ? v.Int(0) : 0;
        }
        auto s =
            c->Prepare("SELECT name, json FROM entity_objects WHERE entity_id = ?1 ORDER BY name");
        s.Bind(1, entityId);
        while (s.Step())
            objects.push_back({s.Text(0), s.Text(1)});
        return objects;
    }

    // Writes the file first and drops the cached copy afterwards; the next GetObjects loads the
    // new state.
    bool SetObjects(const std::string& entityId, const std::vector<ObjectChange>& changes,
                    std::optional<std::int64_t> expected, std::vector<ObjectSetResult>& results,
                    std::int64_t& newVersion) override {
        bool applied = SetObjectsInFile(entityId, changes, expected, results, newVersion);
        std::unique_lock lock(cacheMutex_);
        // Together with the erase this covers both orders of a concurrent read: one that stored
        // its result before this lock has it erased, and one that comes later finds the epoch
        // moved and stores nothing.
        ++objectsEpoch_;
        objects_.erase(entityId);
        return applied;
    }

    // Applies the changes in order within one transaction and fills results with one entry per
    // change. From version 4, deleting a missing object, rewriting an equal one and adding a new
    // one give None, None and Created, and newVersion is 5.
    bool SetObjectsInFile(const std::string& entityId, const std::vector<ObjectChange>& changes,
                          std::optional<std::int64_t> expected,
                          std::vector<ObjectSetResult>& results, std::int64_t& newVersion) {
        Lease c(*this);
        Transaction t(*c);
        std::int64_t version = 0;
        {
            auto v = c->Prepare("SELECT version FROM entity_versions WHERE entity_id = ?1");
            v.Bind(1, entityId);
            if (v.Step())
                version = v.Int(0);
        }
        // Checked inside the transaction, so no other write can slip in between the check and the
        // changes. On a mismatch results and newVersion are left as the caller passed them.
        if (expected && *expected != version)
            return false;
        results.clear();
        bool any = false;
        for (auto& change : changes) {
            bool existed = false;
            std::string old;
            {
                // Read anew for each change, so when a name occurs twice in the list the second
                // change sees what the first one did.
                auto s = c->Prepare(
                    "SELECT json FROM entity_objects WHERE entity_id = ?1 AND name = ?2");
                s.Bind(1, entityId).Bind(2, change.name);
                if (s.Step()) {
                    existed = true;
                    old = s.Text(0);
                }
            }
            // A change without json is a deletion. Deleting an object that does not exist reports
            // None and does not raise the version.
            if (!change.json) {
                if (existed)
                    c->Prepare("DELETE FROM entity_objects WHERE entity_id = ?1 AND name = ?2")
                        .Bind(1, entityId)
                        .Bind(2, change.name)
                        .Run();
                results.push_back(existed ? ObjectSetResult::Deleted : ObjectSetResult::None);
                any |= existed;
                continue;
            }
            // The texts are compared, not the parsed values, so the same object with other spacing
            // or key order counts as an update.
            if (existed && old == *change.json) {
                results.push_back(ObjectSetResult::None);
                continue;
            }
            c->Prepare(
                 "INSERT INTO entity_objects (entity_id, name, json) VALUES (?1, ?2, ?3) "
                 "ON CONFLICT (entity_id, name) DO UPDATE SET json = excluded.json")
                .Bind(1, entityId)
                .Bind(2, change.name)
                .Bind(3, *change.json)
                .Run();
            results.push_back(existed ? ObjectSetResult::Updated : ObjectSetResult::Created);
            any = true;
        }
        newVersion = version;
        // The version rises by one per call, not per change, and a call that altered nothing keeps
        // it and writes no version row. Deleting the last object keeps the row, so the count never
        // falls back to 0.
        if (any) {
            newVersion = version + 1;
            c->Prepare(
                 "INSERT INTO entity_versions (entity_id, version) VALUES (?1, ?2) "
                 "ON CONFLICT (entity_id) DO UPDATE SET version = excluded.version")
                .Bind(1, entityId)
                .Bind(2, newVersion)
                .Run();
        }
        t.Commit();
        return true;
    }

    json ReadTree(const std::string& path) override {
        Lease c(*this);
        return ReadLocked(*c, path);
    }

    // The nodes above paths written in one transaction that are no leaves: a batch writes many
    // paths below the same few nodes.
    using Cleared = std::unordered_set<std::string>;

    // Nothing at, below or above the path.
    static bool Empty(Connection& c, const std::string& path, const Cleared& cleared) {
        // A leaf above counts as something being there: a default written below it would make
        // WriteLocked delete that leaf.
        for (auto& above : tree::Ancestors(path))
            if (!cleared.contains(above) &&
                c.Prepare("SELECT 1 FROM tree WHERE path = ?1").Bind(1, above).Step())
                return false;
        return !c.Prepare("SELECT 1 FROM tree WHERE path = ?1 OR (path > ?2 AND path < ?3)")
                    .Bind(1, path)
                    .Bind(2, path + "/")
                    .Bind(3, tree::SubtreeEnd(path))
                    .Step();
    }

    // A path with a row of its own is a leaf and its parsed value is the answer. Otherwise the
    // rows below it are gathered and built into one value. The caller chooses the transaction;
    // CommitTreesOn relies on this to see its own uncommitted writes.
    static json ReadLocked(Connection& c, const std::string& path) {
        tree::Rows rows;
        {
            auto s = c.Prepare("SELECT value FROM tree WHERE path = ?1");
            s.Bind(1, path);
            if (s.Step())
                return json::parse(s.Text(0));
        }
        // Starting after path + "/" uses the primary key's order and keeps out siblings that
        // merely share the prefix: for "a/b" the row "a/b-x" sorts before "a/b/" and is not read.
        auto s = c.Prepare("SELECT path, value FROM tree WHERE path > ?1 AND path < ?2");
        s.Bind(1, path + "/").Bind(2, tree::SubtreeEnd(path));
        while (s.Step())
            rows.emplace_back(s.Text(0), s.Text(1));
        return tree::Build(path, rows);
    }

    // Replaces what is at and below the path. A value that flattens to no leaves deletes the path
    // instead.
    void WriteTree(const std::string& path, const json& value) override {
        Lease c(*this);
        Transaction t(*c);
        WriteLocked(*c, path, value);
        t.Commit();
    }

    // Writes each named child as WriteTree would and leaves children that are not named alone. The
    // relative part is joined as it is, so a rel of "x/y" under "p" writes "p/x/y". An exception
    // in the middle leaves none of them written.
    void PatchTree(const std::string& path,
                   const std::vector<std::pair<std::string, json>>& children) override {
        Lease c(*this);
        Transaction t(*c);
        for (auto& [rel, value] : children)
            WriteLocked(*c, path + "/" + rel, value);
        t.Commit();
    }

    std::optional<std::string> FindIdentityOwner(const Identity& identity) override {
        Lease c(*this);
        return identities::FindOwner(*c, identity);
    }
    // Only this list per account is cached; FindIdentityOwner asks the file each time.
    std::vector<Identity> GetIdentities(const std::string& playFabId) override {
        return identities_.Get(playFabId, [&] {
            Lease c(*this);
            return identities::ForAccount(*c, playFabId);
        });
    }
    // An identity taken with force leaves another account: every account's list is read again.
    WriteResult LinkIdentity(const std::string& playFabId, const Identity& identity,
                             bool force) override {
        IdentitiesWrite forget{identities_};
        Lease c(*this);
        return identities::Link(*c, playFabId, identity, force);
    }
    void UnlinkIdentity(const std::string& playFabId, const std::string& kind) override {
        IdentitiesWrite forget{identities_};
        Lease c(*this);
        identities::Unlink(*c, playFabId, kind);
    }

    Ticket CreateTicket(const Ticket& ticket, const MatchRecord& ifPaired) override {
        Lease c(*this);
        return matches::CreateTicket(*c, ticket, ifPaired);
    }
    std::optional<Ticket> FindTicket(const std::string& id) override {
        Lease c(*this);
        return matches::FindTicket(*c, id);
    }
    std::optional<Ticket> CancelTicket(const std::string& id, UnixMs now) override {
        Lease c(*this);
        return matches::CancelTicket(*c, id, now);
    }
    // A match and its shared records are cached as one entry, so this and GetSharedData load both
    // at once and answer each other's next read.
    std::optional<MatchRecord> FindMatch(const std::string& id) override {
        auto cached = CachedMatchOf(id);
        if (!cached)
            return std::nullopt;
        return cached->match;
    }
    std::vector<SharedRecord> GetSharedData(const std::string& matchId) override {
        auto cached = CachedMatchOf(matchId);
        if (!cached)
            return {};
        return cached->records;
    }
    // The file comes first and memory second, so a reader is not shown an update from the cache
    // that the file then refused.
    void SaveMatch(const MatchUpdate& update) override {
        try {
            matchWrites_.Save(update);
        } catch (...) {
            std::unique_lock lock(cacheMutex_);
            // After a failure the cached entry can no longer be relied on to match the file, so it
            // is dropped, and the raised epoch keeps a read already under way from storing what it
            // saw.
            ++MatchEpoch(update.match.id);
            matches_.erase(update.match.id);
            throw;
        }
        std::unique_lock lock(cacheMutex_);
        ++MatchEpoch(update.match.id);
        auto it = matches_.find(update.match.id);
        if (it == matches_.end())
            return;  // read from the file when next asked for
        // Only an entry already in memory is updated. The update lists just the records it writes,
        // so an entry made from it alone could lack the match's other records.
        Apply(it->second, update);
    }
    std::vector<MatchTurn> GetMatchTurns(const std::string& matchId) override {
        Lease c(*this);
        return matches::GetMatchTurns(*c, matchId);
    }
    std::vector<Outcome> GetOutcomes(const std::string& playFabId) override {
        Lease c(*this);
        return matches::GetOutcomes(*c, playFabId);
    }
    void PurgeMatches(UnixMs before) override {
        {
            std::unique_lock lock(cacheMutex_);
            // A match that has not ended stays in memory whatever its times are; an ended one goes
            // once ended lies before the limit.
            std::erase_if(matches_, [&](auto& entry) {
                auto& m = entry.second.match;
                return m.phase == MatchPhase::Ended && m.ended < before;
            });
        }
        Lease c(*this);
        matches::Purge(*c, before);
    }

    std::vector<Outcome> UnscoredOutcomes(const std::string& playFabId) override {
        Lease c(*this);
        return matches::UnscoredOutcomes(*c, playFabId);
    }
    std::vector<Ticket> UnscoredGivenUpTickets(const std::string& playFabId, UnixMs now) override {
        Lease c(*this);
        return matches::UnscoredGivenUpTickets(*c, playFabId, now);
    }
    CommitResult CommitTrees(const std::vector<TreeCommit>& commits) override {
        Lease c(*this);
        return CommitTreesOn(*c, commits);
    }
    // Commits without waiting for the disk and leaves the sync to walSync_, which gets the
    // callback. The callback is handed over only for Ok; for Stale or AlreadyScored it is dropped
    // uncalled, so a caller must act on the return value as well.
    CommitResult CommitTreesThenSync(const std::vector<TreeCommit>& commits,
                                     std::function<void(bool synced)> durable) override {
        auto result = CommitResult::Ok;
        {
            Lease c(*this);
            // Declared after the lease, so it is destroyed first and the connection goes back to
            // the pool with its full setting restored. It also has to surround the whole
            // transaction in CommitTreesOn.
            Unsynced unsynced(*c);
            result = CommitTreesOn(*c, commits);
        }
        if (result == CommitResult::Ok)
            walSync_.After(std::move(durable));
        return result;
    }
    // Applies all commits or none: a return before Commit gives up the earlier commits of the list
    // too. They run in order on one connection, so the guards and defaults of a later commit see
    // what an earlier one wrote.
    static CommitResult CommitTreesOn(Connection& connection,
                                      const std::vector<TreeCommit>& commits) {
        auto* c = &connection;
        Transaction t(*c);
        Cleared cleared;
        for (const auto& commit : commits) {
            // The caller computed its writes from the values in guards. If one differs now, they
            // rest on old data, and the caller has to read again before it retries.
            for (auto& [path, value] : commit.guards)
                if (ReadLocked(*c, path) != value)
                    return CommitResult::Stale;
            // Marking the result in the same transaction as the tree writes ties them together: a
            // result is never marked without its writes, and a repeated one changes nothing. An
            // empty resultId skips the marking.
            if (!commit.resultId.empty() &&
                !matches::MarkScored(*c, commit.resultId, commit.playFabId))
                return CommitResult::AlreadyScored;
            // Defaults go before writes so that they fill only places where nothing was stored.
            // With nothing at "p/x", a default of 0 and a write of 5 there end at 5; with 3 stored
            // and no write, the 3 stays.
            for (auto& [path, value] : commit.defaults)
                if (Empty(*c, path, cleared))
                    WriteLocked(*c, path, value, &cleared);
            for (auto& [path, value] : commit.writes)
                WriteLocked(*c, path, value, &cleared);
        }
        t.Commit();
        return CommitResult::Ok;
    }

    std::vector<FriendRelation> LoadRelations(std::size_t& skipped) override {
        Lease c(*this);
        return friends::Load(*c, skipped);
    }
    std::optional<FriendRelation> FindRelation(const std::array<std::string, 2>& players) override {
        Lease c(*this);
        return friends::Find(*c, players);
    }
    void SaveRelation(const FriendRelation& relation) override {
        Lease c(*this);
        friends::Save(*c, relation);
    }
    // Reads the relation, lets decide choose, and carries out the choice in one transaction, so
    // the decision cannot be overtaken by another writer. decide runs with the transaction open
    // and the connection leased, so time spent in it is time both are held.
    void ChangeRelation(const std::array<std::string, 2>& players,
                        const RelationDecision& decide) override {
        Lease c(*this);
        Transaction t(*c);
        auto write = decide(friends::Find(*c, players));
        if (write.kind == RelationWrite::Kind::None)
            return;
        // None was handled above, so what remains besides Save is deletion; a further kind added
        // to the enum would delete too unless it gets its own branch.
        if (write.kind == RelationWrite::Kind::Save)
            friends::Save(*c, write.relation);
        else
            friends::Delete(*c, players);
        t.Commit();
    }
    void DeleteRelation(const std::array<std::string, 2>& players) override {
        Lease c(*this);
        friends::Delete(*c, players);
    }

    AnalyticsResult AddAnalytics(const AnalyticsBatch& batch, std::size_t dailyLimit) override {
        Lease c(*this);
        return analytics::Add(*c, batch, dailyLimit);
    }
    std::map<std::string, std::int64_t> AnalyticsSummary(const std::string& day) override {
        Lease c(*this);
        return analytics::Summary(*c, day);
    }

    // Has three answers: nullopt when the request id is not recorded, a reply without status when
    // it is recorded but its answer was not kept, and a reply with status and body. The
    // fingerprint is returned so that the caller can compare it with the request at hand.
    std::optional<KeptReply> FindReply(const std::string& playFabId,
                                       const std::string& requestId) override {
        Lease c(*this);
        auto s = c->Prepare(
            "SELECT fingerprint, status, body FROM request_replies "
            "WHERE playfab_id = ?1 AND request_id = ?2");
        s.Bind(1, playFabId).Bind(2, requestId);
        if (!s.Step())
            return std::nullopt;
        KeptReply kept{s.Text(0), std::nullopt, s.Text(2)};
        if (!s.IsNull(1))
            kept.status = static_cast<unsigned>(s.Int(1));
        return kept;
    }
    void KeepReply(const RequestKey& key, unsigned status, const std::string& body,
                   UnixTime now) override {
        Lease c(*this);
        // The id went to disk with the write; its answer need not wait for a sync of its own
        // (after a power cut a retry hears "applied, answer lost" at worst).
        Unsynced unsynced(*c);
        // If the row exists, only status and body are replaced; the first fingerprint and creation
        // time stay. PurgeReplies therefore counts the age from when the id was first recorded,
        // not from its answer.
        c->Prepare(
             "INSERT INTO request_replies (playfab_id, request_id, fingerprint, created, status, "
             "body) VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (playfab_id, request_id) "
             "DO UPDATE SET status = excluded.status, body = excluded.body")
            .Bind(1, key.playFabId)
            .Bind(2, key.requestId)
            .Bind(3, key.fingerprint)
            .Bind(4, now)
            .Bind(5, static_cast<std::int64_t>(status))
            .Bind(6, body)
            .Run();
    }
    // Once its row is gone a request id counts as new, so the limit also sets how long a retry is
    // still recognised.
    void PurgeReplies(UnixTime before) override {
        Lease c(*this);
        c->Prepare("DELETE FROM request_replies WHERE created < ?1").Bind(1, before).Run();
    }

  private:
    // Commits without waiting for the disk while it lives; a process that dies meanwhile still
    // leaves them in the file.
    class Unsynced {
      public:
        // SQLite refuses to change this setting inside a transaction, so the object is created
        // before one begins and has to outlive it.
        explicit Unsynced(Connection& c) : c_(c) { c_.Exec("PRAGMA synchronous=NORMAL"); }
        ~Unsynced() { c_.Exec("PRAGMA synchronous=FULL"); }
        Unsynced(const Unsynced&) = delete;
        Unsynced& operator=(const Unsynced&) = delete;

      private:
        Connection& c_;
    };

    // A connection taken from the pool for one call.
    class Lease : public ConnectionPool<Connection>::Lease {
      public:
        // A method that holds a lease should not call another that takes one: with a pool of one
        // there is no second connection to give. This is why the helpers that run inside a
        // transaction take a Connection instead.
        explicit Lease(SqliteStore& store) : ConnectionPool<Connection>::Lease(store.pool_) {}
    };

    // user_version is the index of the next step to run. A new file reports 0 and runs them all;
    // with ten steps, a file at 8 runs indexes 8 and 9 and ends at 10. Steps may therefore only be
    // appended: one inserted or reordered would be skipped or run twice on existing files.
    static void Migrate(Connection& c) {
        std::int64_t version = 0;
        {
            auto s = c.Prepare("PRAGMA user_version");
            if (s.Step())
                version = s.Int(0);
        }
        const auto count = static_cast<std::int64_t>(std::size(kMigrations));
        // An older server must not write to a schema it does not know, so it stops before changing
        // anything.
        if (version > count)
            throw StoreError("database is newer than this server");
        for (auto i = version; i < count; ++i) {
            c.Exec("BEGIN IMMEDIATE");
            try {
                c.Exec(kMigrations[i]);
                // The count is written in the same transaction as the step, so a step that fails
                // is rolled back with it and the next start tries it again.
                c.Exec(("PRAGMA user_version = " + std::to_string(i + 1)).c_str());
                c.Exec("COMMIT");
            } catch (...) {
                c.Exec("ROLLBACK");
                throw;
            }
        }
    }

    // Device ids written before they were kept hashed get their hash and sealed copy, in one
    // transaction.
    void SealDevices(Connection& c) {
        // The rows are collected first and changed after the SELECT has ended, so the loop does
        // not update the column it is reading through. Rows that already hold a hash are passed
        // over, since hashing them again would make the device unfindable.
        std::vector<std::pair<std::string, std::string>> clear;
        {
            auto s = c.Prepare(
                "SELECT playfab_id, android_device_id FROM accounts "
                "WHERE android_device_id IS NOT NULL AND device_sealed IS NULL");
            while (s.Step())
                if (!DeviceSeal::IsKey(s.Text(1)))
                    clear.emplace_back(s.Text(0), s.Text(1));
        }
        if (clear.empty())
            return;
        // The clear ids must not linger in freed space or in the log.
        c.Exec("PRAGMA secure_delete = ON");
        // Requires a keyed seal_, which the constructor checks before calling; the result of Seal
        // is dereferenced below without a test.
        Transaction t(c);
        for (auto& [id, device] : clear)
            c.Prepare(
                 "UPDATE accounts SET android_device_id = ?2, device_sealed = ?3 "
                 "WHERE playfab_id = ?1")
                .Bind(1, id)
                .Bind(2, seal_.Key(device))
                .Bind(3, *seal_.Seal(device))
                .Run();
        t.Commit();
        // Has to follow the commit, because a checkpoint cannot run inside a write transaction. It
        // moves the log into the database file and cuts the log to zero length.
        c.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }

    // Rows that stay keep their place: a leaf written again is changed where it is (not at all
    // when its value is the same), and only the rows the new value lacks are deleted. Deleting
    // and inserting them all again dirtied twice the pages, and every dirty page is written to
    // the log and synced before the call returns.
    static void WriteLocked(Connection& c, const std::string& path, const json& value,
                            Cleared* cleared = nullptr) {
        // A value written below a leaf turns that leaf into an object.
        for (auto& above : tree::Ancestors(path))
            if (!cleared || cleared->insert(above).second)
                c.Prepare("DELETE FROM tree WHERE path = ?1").Bind(1, above).Run();
        if (cleared)
            cleared->erase(path);  // it may be a leaf now
        // Writing {a: 1, c: 3} at "p" over rows "p/a" = 1 and "p/b" = 2 deletes "p/b", leaves
        // "p/a" untouched and inserts "p/c". A value without leaves has no rows to write, so the
        // whole subtree goes.
        tree::Rows leaves;
        tree::Flatten(path, value, leaves);
        if (leaves.empty())
            return DeleteLocked(c, path);
        // The set holds views into the strings of leaves, so leaves must not change while it is in
        // use.
        std::unordered_set<std::string_view> fresh;
        for (auto& [p, v] : leaves)
            fresh.insert(p);
        // The query includes the path itself, so a leaf that becomes an object loses its own row.
        // Deletion waits until the SELECT is finished, so that the rows are not changed under the
        // open cursor.
        std::vector<std::string> stale;
        {
            auto s =
                c.Prepare("SELECT path FROM tree WHERE path = ?1 OR (path > ?2 AND path < ?3)");
            s.Bind(1, path).Bind(2, path + "/").Bind(3, tree::SubtreeEnd(path));
            while (s.Step())
                if (auto p = s.Text(0); !fresh.count(p))
                    stale.push_back(std::move(p));
        }
        for (auto& p : stale)
            c.Prepare("DELETE FROM tree WHERE path = ?1").Bind(1, p).Run();
        for (auto& [p, v] : leaves)
            c.Prepare(
                 "INSERT INTO tree (path, value) VALUES (?1, ?2) ON CONFLICT (path) "
                 "DO UPDATE SET value = excluded.value WHERE value <> excluded.value")
                .Bind(1, p)
                .Bind(2, v)
                .Run();
    }

    // Removes a leaf at the path or the rows below it. Leaves above it are not touched here;
    // WriteLocked deals with those before it calls this.
    static void DeleteLocked(Connection& c, const std::string& path) {
        c.Prepare("DELETE FROM tree WHERE path = ?1").Bind(1, path).Run();
        c.Prepare("DELETE FROM tree WHERE path > ?1 AND path < ?2")
            .Bind(1, path + "/")
            .Bind(2, tree::SubtreeEnd(path))
            .Run();
    }

    // Sessions and entity objects are read on nearly every call; this process owns the file,
    // so it can keep them in memory and drop an entry when it writes it.
    struct CachedObjects {
        std::int64_t version = 0;
        std::vector<EntityObject> objects;
    };
    static constexpr size_t kCacheLimit = 200000;

    // Makes room in the same way as the other maps, by emptying it when full. Sessions dropped
    // like this remain valid and are found in the file.
    void RememberSession(const std::string& hash, const Session& session) {
        std::unique_lock lock(cacheMutex_);
        if (sessions_.size() >= kCacheLimit)
            sessions_.clear();
        sessions_[hash] = session;
    }

    // Matches are read on every poll of both players; their writes all pass through here.
    struct CachedMatch {
        MatchRecord match;
        std::vector<SharedRecord> records;
    };

    // Brings a cached match to the state the file has after the update. The record is replaced
    // whole, fresh drops the earlier shared records first, and the writes are then merged in by
    // key.
    static void Apply(CachedMatch& cached, const MatchUpdate& update) {
        cached.match = update.match;
        if (update.fresh)
            cached.records.clear();
        for (auto& write : update.writes) {
            // Records are kept sorted by key, which upper_bound depends on. With keys a and c, a
            // write to b goes in before c, and a write to c replaces it in place.
            auto it = std::find_if(cached.records.begin(), cached.records.end(),
                                   [&](auto& r) { return r.key == write.key; });
            if (it == cached.records.end())
                cached.records.insert(
                    std::upper_bound(cached.records.begin(), cached.records.end(), write,
                                     [](auto& a, auto& b) { return a.key < b.key; }),
                    write);
            else
                *it = write;
        }
    }

    // Loads the match and its records on a miss, with the lock released during the file read. The
    // epoch is noted under the same lock as the failed lookup, before the read starts, and
    // compared again before storing.
    std::optional<CachedMatch> CachedMatchOf(const std::string& id) {
        std::uint64_t epoch = 0;
        {
            std::shared_lock lock(cacheMutex_);
            if (auto it = matches_.find(id); it != matches_.end())
                return it->second;
            epoch = MatchEpoch(id);
        }
        std::optional<CachedMatch> loaded;
        {
            Lease c(*this);
            if (auto match = matches::FindMatch(*c, id))
                loaded = CachedMatch{*match, matches::GetSharedData(*c, id)};
        }
        // That a match is missing is not remembered, so one created later is found without
        // anything having to be forgotten.
        if (!loaded)
            return std::nullopt;
        // A write since the read began may have made what was read stale: then keep nothing.
        std::unique_lock lock(cacheMutex_);
        if (epoch == MatchEpoch(id)) {
            if (matches_.size() >= kCacheLimit)
                matches_.clear();
            matches_[id] = *loaded;
        }
        return loaded;
    }

    // Guards the matches, sessions and objects maps and both kinds of epoch; accounts_ and
    // identities_ are used without it. It is released before a connection is leased, so slow disk
    // work does not hold up readers served from memory.
    std::shared_mutex cacheMutex_;
    std::unordered_map<std::string, CachedMatch> matches_;
    // Counts match writes, by a hash of the id: a read of one match is not wasted by the writes
    // of all the others.
    std::array<std::uint64_t, 256> matchEpochs_{};
    // Ids that fall on the same of the 256 slots share a counter. A write to one can then keep a
    // read of the other from being cached, which costs a reread but never leaves a stale entry.
    // Call it with cacheMutex_ held.
    std::uint64_t& MatchEpoch(const std::string& id) {
        return matchEpochs_[std::hash<std::string>{}(id) % matchEpochs_.size()];
    }
    std::unordered_map<std::string, Session> sessions_;
    // Accounts by player id and their identities, read on most calls and written on few.
    ReadCache<std::optional<Account>> accounts_;
    ReadCache<std::vector<Identity>> identities_;
    // Declared before the write's connection, these forget what it changes once it committed.
    struct AccountWrite {
        ReadCache<std::optional<Account>>& cache;
        std::string id;
        bool others = false;  // another account changed too
        ~AccountWrite() {
            if (others)
                cache.ForgetAll();
            else
                cache.Forget(id);
        }
    };
    struct IdentitiesWrite {
        ReadCache<std::vector<Identity>>& cache;
        ~IdentitiesWrite() { cache.ForgetAll(); }
    };
    std::unordered_map<std::string, CachedObjects> objects_;
    std::uint64_t objectsEpoch_ = 0;  // counts object writes

    // Takes several updates at once and saves them through a single lease. The lambda uses pool_,
    // which is declared further down, so it can run only after the constructor is done and before
    // destruction begins.
    GroupCommit<MatchUpdate> matchWrites_{[this](const std::vector<const MatchUpdate*>& batch) {
        Lease c(*this);
        matches::SaveMatches(*c, batch);
    }};

    DeviceSeal seal_;
    sqlite::WalSync walSync_;
    std::unique_ptr<sqlite::Checkpointer> checkpointer_;  // outlives the pool's connections
    // Declared last and so destroyed first: its connections are closed while the checkpointer they
    // were handed to still exists.
    ConnectionPool<Connection> pool_;
};

}  // namespace

// Returns once the schema is up to date and the pool is open, so the store can be used at once. A
// file with a newer schema ends in a StoreError. The SQLite setting is tried once per process, on
// the first call, and a refusal is ignored because the store works either way.
std::unique_ptr<Store> OpenSqliteStore(const std::string& file, int connections,
                                       std::string deviceKey) {
    // SQLite counts its memory under one process-wide lock, taken by every allocation of every
    // connection; the store never asks for the counts. Only possible before SQLite starts, so
    // a process that used it already keeps counting.
    static const bool uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)uncounted;
    return std::make_unique<SqliteStore>(file, connections, std::move(deviceKey));
}

}  // namespace server::store
