#pragma once

#include <array>
#include <cstdint>
#include <functional>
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

// An outside identity linked to an account: its kind ("Google", "Facebook"), the provider that
// vouches for it and the provider's id of the person.
struct Identity {
    std::string kind;
    std::string issuer;
    std::string subject;
    std::string name;
};

struct Session {
    std::string playFabId;
    std::string entityId;
    UnixTime expires = 0;  // slides forward while the session is used
    UnixTime ends = 0;     // the session's end however much it is used
    std::string login;     // names the login; its ticket and entity token share it
};

// A login's session: its ticket and its entity token, both kept hashed.
struct NewSession {
    std::string ticketHash;
    std::string entityTokenHash;
    std::string playFabId;
    UnixTime expires = 0;
    UnixTime ends = 0;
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

// Milliseconds since the Unix epoch: the times of tickets and matches, which need more than
// seconds (a group's records must carry strictly increasing times).
using UnixMs = std::int64_t;

enum class TicketStatus { WaitingForMatch, Matched, Canceled };

struct Ticket {
    std::string id;
    std::string queue;
    std::string playFabId;
    UnixMs created = 0;
    UnixMs giveUp = 0;  // a ticket still waiting then is given up
    TicketStatus status = TicketStatus::WaitingForMatch;
    std::string matchId;       // set when matched
    std::string cancelReason;  // set when canceled
};

enum class MatchPhase { Preparing, Running, Ended };

// A match between two players and the board after its last accepted turn. The board is kept as
// its masks: between turns it carries no marks.
struct MatchRecord {
    std::string id;
    std::string ruleSet;
    std::array<std::string, 2> members;
    std::array<bool, 2> prepared{};
    MatchPhase phase = MatchPhase::Preparing;
    std::uint64_t player1 = 0;
    std::uint64_t player2 = 0;
    std::uint64_t kings = 0;
    int onTurn = 0;      // index into members
    int emptyTurns = 0;  // completed king turns in a row without capture
    int turns = 0;       // accepted turns
    UnixMs turnBegan = 0;
    UnixMs lastUpdated = 0;  // the newest time among its shared records
    UnixMs ended = 0;
};

// One record of a match's shared data.
struct SharedRecord {
    std::string key;
    std::string value;
    UnixMs lastUpdated = 0;
    std::string lastUpdatedBy;
};

// How a match ended, kept for scoring.
struct Outcome {
    std::string matchId;
    std::string ruleSet;
    std::array<std::string, 2> players;
    std::string winner;  // empty for a draw
    std::string reason;  // "board", "leave" or "timeout"
    int turns = 0;
    UnixMs time = 0;
};

// One accepted turn of a match as its first member sees the board: the ";"-joined "X/Y" squares
// of its starts and of its landings.
struct MatchTurn {
    std::string source;
    std::string target;
    bool operator==(const MatchTurn&) const = default;
};

// Everything one match call changes, written in one transaction.
struct MatchUpdate {
    MatchRecord match;
    bool fresh = false;  // a new match: earlier records and turns under the same id go
    std::vector<SharedRecord> writes;
    std::optional<MatchTurn> turn;  // the match's turn number match.turns
    std::optional<Outcome> outcome;
};

// Tree writes, refused when the result they score was scored already or when a guarded node no
// longer holds the value the writer last saw.
struct TreeCommit {
    std::string resultId;  // empty: no result is scored
    std::string playFabId;
    std::vector<std::pair<std::string, nlohmann::json>> guards;  // path → the value seen
    std::vector<std::pair<std::string, nlohmann::json>> writes;  // whole paths; null deletes
    // Written only where nothing is stored at, above or below the path yet, at the moment of the
    // commit: the defaults of a record another server may be filling at the same time.
    std::vector<std::pair<std::string, nlohmann::json>> defaults;
};

enum class CommitResult { Ok, AlreadyScored, Stale };

// How two players stand to each other.
enum class FriendLink { Requested, Friends, Declined };
enum class InviteState { None, Pending, Accepted, Declined };

// The relation of one pair of players with its last match invitation; players[0] < players[1],
// the indexes name one of the two.
struct FriendRelation {
    std::array<std::string, 2> players;
    FriendLink link = FriendLink::Requested;
    int requester = 0;             // who asked to be friends
    bool requestAccepted = false;  // the requester sees the acceptance until the next invitation
    InviteState invite = InviteState::None;
    int inviter = 0;
    std::string ruleSet;  // of the invitation
    UnixMs inviteSent = 0;
    UnixMs inviteAnswered = 0;
    bool matchCreated = false;  // the accepted invitation's match was created

    bool operator==(const FriendRelation&) const = default;
};

// What other server processes sharing the store changed: tree paths written, friend pairs
// written or removed, display names set.
// What a decision does to a pair's stored relation.
struct RelationWrite {
    enum class Kind { None, Save, Delete };
    Kind kind = Kind::None;
    FriendRelation relation;  // the one saved
};
using RelationDecision = std::function<RelationWrite(const std::optional<FriendRelation>& stored)>;

struct OutsideChanges {
    std::function<void(const std::string& path)> tree;
    std::function<void(const std::array<std::string, 2>& players)> relation;
    std::function<void(const std::string& playFabId)> displayName;
};

// Decides a match call's writes from the match as stored (none: not found); none writes nothing.
using MatchChange = std::function<std::optional<MatchUpdate>(std::optional<MatchRecord>)>;

// One analytics event as a player's client reported it.
struct AnalyticsEvent {
    std::string name;
    UnixMs time = 0;         // when the client recorded it
    std::string parameters;  // a JSON object's text
};

// A batch of one player's events, received on one day ("YYYY-MM-DD", UTC). The batch id is the
// client's: a batch sent again after a lost answer is stored once.
struct AnalyticsBatch {
    std::string playFabId;
    std::string batchId;
    std::string day;
    std::vector<AnalyticsEvent> events;
};

enum class AnalyticsResult { Stored, Duplicate, OverDailyLimit };

// A client's id for one of its writes: ids are the player's own, and the fingerprint (of the
// request's method, path and body) tells a retry from another request under the same id.
struct RequestKey {
    std::string playFabId;
    std::string requestId;
    std::string fingerprint;
};

// What a write with a client id left: the fingerprint it was recorded with and its answer,
// none when the server stopped after the write and before it kept the answer.
struct KeptReply {
    std::string fingerprint;
    std::optional<unsigned> status;
    std::string body;
};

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

    // Outside identities. LinkIdentity replaces the account's identity of the same kind;
    // Conflict when another account holds this one and force is off (with force it moves).
    virtual std::optional<std::string> FindIdentityOwner(const Identity& identity) = 0;
    virtual std::vector<Identity> GetIdentities(const std::string& playFabId) = 0;
    virtual WriteResult LinkIdentity(const std::string& playFabId, const Identity& identity,
                                     bool force) = 0;
    virtual void UnlinkIdentity(const std::string& playFabId, const std::string& kind) = 0;

    // Sessions, keyed by the hash of their ticket or of their entity token.
    virtual void CreateSession(const NewSession& session) = 0;
    virtual std::optional<Session> FindSession(const std::string& tokenHash, UnixTime now) = 0;
    virtual void ExtendSession(const std::string& tokenHash, UnixTime expires) = 0;
    virtual void DeleteExpiredSessions(UnixTime now) = 0;
    // Ends every session of the player except the login named (none kept when it is empty).
    virtual void DeleteSessions(const std::string& playFabId, const std::string& exceptLogin) = 0;
    // Ends one login: its ticket and its entity token.
    virtual void DeleteLogin(const std::string& login) = 0;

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

    // Matchmaking tickets. CreateTicket cancels the player's earlier waiting tickets, then pairs
    // the new one with the oldest waiting ticket of another player in its queue that has not
    // given up at ticket.created; when it does, it creates ifPaired with the members [older
    // ticket's player, new ticket's player] and both tickets are Matched with its id. Answers the
    // new ticket as stored.
    virtual Ticket CreateTicket(const Ticket& ticket, const MatchRecord& ifPaired) = 0;
    virtual std::optional<Ticket> FindTicket(const std::string& id) = 0;
    // Cancels a ticket still waiting at now ("Requested"); answers the ticket as it was before.
    virtual std::optional<Ticket> CancelTicket(const std::string& id, UnixMs now) = 0;

    // Matches, their shared data and their outcomes.
    virtual std::optional<MatchRecord> FindMatch(const std::string& id) = 0;
    virtual std::vector<SharedRecord> GetSharedData(const std::string& matchId) = 0;
    virtual void SaveMatch(const MatchUpdate& update) = 0;
    // Reads the match, lets change decide and writes its update, with no other call on the
    // match in between on any process sharing the store. The default serves a store that one
    // process owns, whose callers keep calls of one match apart themselves.
    virtual void UpdateMatch(const std::string& id, const MatchChange& change) {
        if (auto update = change(FindMatch(id)))
            SaveMatch(*update);
    }

    // The match's accepted turns in order, for its record; kept as long as the match.
    virtual std::vector<MatchTurn> GetMatchTurns(const std::string& matchId) = 0;
    // The player's outcomes, oldest first.
    virtual std::vector<Outcome> GetOutcomes(const std::string& playFabId) = 0;
    // Drops matches ended before the time with their records, and tickets created before it.
    virtual void PurgeMatches(UnixMs before) = 0;

    // Scoring: the player's recorded results not yet scored, oldest first. A ticket counts once
    // it waited past its give-up time without a match.
    virtual std::vector<Outcome> UnscoredOutcomes(const std::string& playFabId) = 0;
    virtual std::vector<Ticket> UnscoredGivenUpTickets(const std::string& playFabId,
                                                       UnixMs now) = 0;
    // All the commits in one transaction, or none of them (then the first refusal is answered).
    virtual CommitResult CommitTrees(const std::vector<TreeCommit>& commits) = 0;
    // The same, but a store may return before the commit is on disk, so the next one need not
    // wait for the disk: durable runs (on any thread, in commit order) once it is, with false
    // when it could not be made so. Only an Ok commit calls it.
    virtual CommitResult CommitTreesThenSync(const std::vector<TreeCommit>& commits,
                                             std::function<void(bool synced)> durable) {
        auto result = CommitTrees(commits);
        if (result == CommitResult::Ok)
            durable(true);
        return result;
    }

    // Friend relations: all of them (read once at start; damaged rows are left out and
    // counted), and one pair's write or removal.
    virtual std::vector<FriendRelation> LoadRelations(std::size_t& skipped) = 0;
    virtual std::optional<FriendRelation> FindRelation(
        const std::array<std::string, 2>& players) = 0;
    virtual void SaveRelation(const FriendRelation& relation) = 0;
    virtual void DeleteRelation(const std::array<std::string, 2>& players) = 0;
    // Decides the pair's write from its relation as stored and makes it, in one transaction
    // under a lock of the pair that every process sharing the database keeps to.
    virtual void ChangeRelation(const std::array<std::string, 2>& players,
                                const RelationDecision& decide) = 0;

    // Passes on the changes other processes make, on a thread of the store's own, until called
    // again (empty callbacks stop it). A store that one process owns hears of none.
    virtual void HearOthers(OutsideChanges) {}
    // Whether other processes write the same database.
    virtual bool Shared() const { return false; }

    // Analytics: stores the batch unless its id was stored before for the player, or the
    // player's events of that day would pass dailyLimit (then nothing is stored).
    virtual AnalyticsResult AddAnalytics(const AnalyticsBatch& batch, std::size_t dailyLimit) = 0;
    // The number of events per name received on the day, by name.
    virtual std::map<std::string, std::int64_t> AnalyticsSummary(const std::string& day) = 0;

    // Answers of writes with a client id (see RequestClaim: the write's own transaction records
    // the id first). KeepReply stores the answer, recording the id too when no write did.
    virtual std::optional<KeptReply> FindReply(const std::string& playFabId,
                                               const std::string& requestId) = 0;
    virtual void KeepReply(const RequestKey& key, unsigned status, const std::string& body,
                           UnixTime now) = 0;
    virtual void PurgeReplies(UnixTime before) = 0;
};

// deviceKey: the 32 bytes that key the device ids' hashes and seal them (see DeviceSeal); empty
// keeps them as they are, for tools that never touch accounts.
std::unique_ptr<Store> OpenSqliteStore(const std::string& file, int connections,
                                       std::string deviceKey = {});
// url: a libpq connection URL ("postgresql://..."); several servers may share the database.
std::unique_ptr<Store> OpenPostgresStore(const std::string& url, int connections,
                                         std::string deviceKey = {});
// True for "postgresql://..." (or "postgres://..."), which names a PostgreSQL database.
bool IsPostgresUrl(const std::string& database);
// A PostgreSQL URL opens PostgreSQL, anything else names an SQLite file.
std::unique_ptr<Store> OpenStore(const std::string& database, int connections,
                                 std::string deviceKey = {});

}  // namespace server::store
