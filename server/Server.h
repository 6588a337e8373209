#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "analytics/AnalyticsApi.h"
#include "oidc/SignInProviders.h"
#include "progress/ScoreRules.h"
#include "settings/Storage.h"

namespace server {

namespace title {
class CloudScript;
}
namespace db {
class Functions;
}

struct ServerOptions {
    std::string address = "127.0.0.1";
    unsigned short port = 0;         // 0: any free port (Start answers it)
    std::filesystem::path database;  // SQLite file, created when missing
    std::filesystem::path assets;    // served under /assets/; empty: none
    std::filesystem::path dataDir;   // mail outbox, device.key; empty: the database's folder
    // 64 hex digits keying the device ids' hashes; empty: the data folder's "device.key",
    // created on first start.
    std::string deviceKey;
    // Word lists no display name may hold ("<CODE>.txt" files); empty: none.
    std::filesystem::path wordLists;
    int threads = 0;  // network threads; 0: one per core
    std::size_t maxBody = 64 * 1024;
    // A change stream that fell behind and was told so is cut off after this.
    int streamGraceSeconds = 10;
    std::size_t maxConnections = 0;  // 0: what the descriptor limit allows
    std::size_t maxConnectionsPerAddress = 1024;
    double callsPerSecond = 100;        // per session; 0: no limit
    double passwordCallsPerSecond = 5;  // per remote address
    double accountsPerHour = 20;        // new accounts per remote address; 0: no limit
    std::string titleId;                // empty: any
    bool fastPasswordHashes = false;    // tests only: the weakest argon2id settings
    bool testFaults = false;            // enables /test/fault and the Echo functions
    double turnSeconds = 37.5;          // a turn's length in online matches
    double turnGraceSeconds = 3;        // added before a time-out claim is accepted
    // Turns in a row without capture or crowning that draw an online match.
    int emptyMoveLimit = settings::Storage::DEFAULT_EMPTY_MOVE_LIMIT;
    progress::ScoreRules scoring;  // what online results add to the score
    // Milliseconds since the epoch for invitations and presence; empty: the system clock.
    std::function<std::int64_t()> clock;
    oidc::SignInSettings signIn;  // the Google and Facebook providers
    analytics::AnalyticsLimits analytics;
    // Serves the development identity provider under /dev-idp/ for each provider without a
    // client id. For development and tests only; off unless asked for.
    bool devIdentityProvider = false;
};

// The game backend, embeddable: the game runs it in-process on 127.0.0.1 with an ephemeral
// port, checkers-server runs it alone.
class Server {
  public:
    explicit Server(ServerOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the database, binds and starts serving; answers the bound port. Throws
    // std::runtime_error when the database or the address cannot be used.
    unsigned short Start();
    // Stops serving and closes the database; every answered write is on disk. Idempotent.
    void Stop();

    unsigned short Port() const;
    std::string Url() const;  // "http://ADDRESS:PORT"

    // Test-only: the next count API calls fail with this status and error, changing nothing.
    void FailNextCalls(int count, unsigned status = 503,
                       std::string error = "DownstreamServiceUnavailable", int errorCode = 1127);

    // Where later features register their functions (before Start).
    title::CloudScript& Scripts();
    db::Functions& DatabaseFunctions();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace server
