#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace server::store {

// Seconds since the Unix epoch; every time the store keeps is one of these.
using UnixTime = std::int64_t;

struct Account {
    std::string playFabId;
    std::string entityId;
    UnixTime created = 0;
    std::optional<UnixTime> lastLogin;
    std::string displayName;
    std::string username;
    std::string email;
    std::string passwordHash;
    std::string androidDeviceId;
    std::string deviceModel;
    std::string deviceOs;
};

struct Session {
    std::string playFabId;
    std::string entityId;
    UnixTime expires = 0;
};

struct EntityObject {
    std::string name;
    std::string json;  // the object's JSON text
};

struct ObjectChange {
    std::string name;
    std::optional<std::string> json;  // none deletes the object
};

enum class ObjectSetResult { Created, Updated, Deleted, None };

// What a write refused on a uniqueness rule reports.
enum class WriteResult { Ok, NotFound, Conflict };

// Which account column a look-up goes by.
enum class AccountKey { PlayFabId, Device, Email, Username, DisplayName };

// All the server's persistent state behind one interface, so that another database can replace
// SQLite. Every method is one transaction and safe to call from any thread.
class Store {
  public:
    virtual ~Store() = default;

    // Accounts.
    virtual std::optional<Account> FindAccount(AccountKey key, const std::string& value) = 0;
    // Inserts a new account; Conflict when its device id or ids are taken.
    virtual WriteResult CreateAccount(const Account& account) = 0;
    virtual void SetLastLogin(const std::string& playFabId, UnixTime when) = 0;
    // Links the device to the account; with force it is first taken from any other account.
    // Conflict when another account holds it and force is off.
    virtual WriteResult LinkDevice(const std::string& playFabId, const std::string& deviceId,
                                   const std::string& model, const std::string& os, bool force) = 0;
    virtual void UnlinkDevice(const std::string& playFabId) = 0;
    // Conflict when the user name or e-mail belongs to another account.
    virtual WriteResult SetCredentials(const std::string& playFabId, const std::string& username,
                                       const std::string& email,
                                       const std::string& passwordHash) = 0;
    virtual void SetPasswordHash(const std::string& playFabId, const std::string& hash) = 0;
    // Conflict when another account carries the name.
    virtual WriteResult SetDisplayName(const std::string& playFabId, const std::string& name) = 0;

    // Sessions, keyed by the hash of their ticket or of their entity token.
    virtual void CreateSession(const std::string& ticketHash, const std::string& entityTokenHash,
                               const std::string& playFabId, UnixTime expires) = 0;
    virtual std::optional<Session> FindSession(const std::string& tokenHash, UnixTime now) = 0;
    virtual void ExtendSession(const std::string& tokenHash, UnixTime expires) = 0;
    virtual void DeleteExpiredSessions(UnixTime now) = 0;

    // One-time password recovery tokens, kept hashed.
    virtual void CreateRecoveryToken(const std::string& tokenHash, const std::string& playFabId,
                                     UnixTime expires) = 0;
    // Removes the token and answers its account when it was valid.
    virtual std::optional<std::string> ConsumeRecoveryToken(const std::string& tokenHash,
                                                            UnixTime now) = 0;

    // Entity objects with the entity's profile version.
    virtual std::vector<EntityObject> GetObjects(const std::string& entityId,
                                                 std::int64_t& version) = 0;
    // Applies every change or none; false when expectedVersion is set and differs.
    virtual bool SetObjects(const std::string& entityId, const std::vector<ObjectChange>& changes,
                            std::optional<std::int64_t> expectedVersion,
                            std::vector<ObjectSetResult>& results, std::int64_t& newVersion) = 0;

    // The JSON tree of the database API. Paths are validated segment lists ("a/b/c").
    virtual nlohmann::json ReadTree(const std::string& path) = 0;
    // Replaces the node (null deletes it).
    virtual void WriteTree(const std::string& path, const nlohmann::json& value) = 0;
    // Replaces each named child (keys may be relative paths) in one transaction.
    virtual void PatchTree(const std::string& path,
                           const std::vector<std::pair<std::string, nlohmann::json>>& children) = 0;
};

std::unique_ptr<Store> OpenSqliteStore(const std::string& file, int connections);

}  // namespace server::store
