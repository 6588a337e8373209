/*
 * Builds, runs and takes down one game server: a store, the services on top of it, the routes to
 * them and the threads that carry requests. Start works from the bottom up, because later services
 * are given references to earlier ones; it opens the port once the routes are mounted and starts
 * the network threads last. A request reaches Impl through the http::Service methods, which look
 * up its handler by path and let an armed fault answer in its place. Stop ends the threads first
 * and then drops the services in an order that leaves no user without what it uses.
 */
#include "Server.h"
#include "engine/JsonDepth.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

#include "db/DbApi.h"
#include "db/TreeWatch.h"
#include "db/Versions.h"
#include "engine/Log.h"
#include "http/FaultSwitch.h"
#include "http/Router.h"
#include "http/StaticFiles.h"
#include "http/Transport.h"
#include "match/Matches.h"
#include "match/Matchmaker.h"
#include "progress/Progress.h"
#include "social/Friends.h"
#include "store/DeviceSeal.h"
#include "store/PrivateFiles.h"
#include "store/Store.h"
#include "title/FriendFunctions.h"
#include "title/GameServiceFunctions.h"
#include "title/MatchFunctions.h"
#include "title/TitleApi.h"
#include "title/TitleError.h"

namespace server {

namespace net = boost::asio;
using nlohmann::json;

namespace {

// The constructor reserves these names, before Start creates the friends and matches whose
// handlers are registered.
const char* const kTitleFunctions[] = {
    "AddFriend",        "RemoveFriend",          "AcceptFriend",          "DeclineFriend",
    "AcceptInvite",     "DeclineInvite",         "CancelAction",          "InviteFriend",
    "PrepareMatchSafe", "MatchAction",           "MatchTimeout",          "MatchLeave",
    "GetMatchRecord",   "SetInAppTimeStatistic", "SetInGameTimeStatistic"};
constexpr store::UnixMs kKeepEndedMatchesMs = 3600 * 1000;
// Stop puts a null handler under these names before the matches go, because the script table
// outlives them. A new function that uses the matches has to be added here too.
const char* const kMatchFunctions[] = {"PrepareMatchSafe", "MatchAction", "MatchTimeout",
                                       "MatchLeave", "GetMatchRecord"};

// Blocking calls mostly wait for the disk (a write's sync, a batch of match writes): many of
// them wait at once, so the pool is far larger than the cores. Every caller waiting for a group
// commit holds a thread, so the pool bounds how many writes one disk sync can carry.
std::size_t BlockingThreads(int networkThreads) {
    // For example, 4 network threads give 4 * 128 + 2 = 514 workers.
    return static_cast<std::size_t>(networkThreads) * 128 + 2;
}

// The database connections: enough for the reads and commits that run at once; a caller
// waiting for a group commit holds none. Instances sharing PostgreSQL share its connection
// limit too.
int StoreConnections(const ServerOptions& o, int networkThreads) {
    // One network thread gives 18 connections, two give 34, and from four on it stays at 66. With
    // PostgreSQL the cap of 32 already applies from two threads on.
    const int connections = std::min(networkThreads * 16, 64) + 2;
    return store::IsPostgresUrl(o.database.string()) ? std::min(connections, 32) : connections;
}

// The database and its WAL are created 0600 (SQLite gives the WAL the database's rights), in a
// folder created 0700.
void PrepareFiles(const ServerOptions& o) {
    store::MakePrivateFolder(o.dataDir);
    store::MakePrivateFolder(o.database.parent_path());
    for (const char* suffix : {"", "-wal", "-shm"}) {
        auto file = o.database;
        file += suffix;
        // The empty suffix is the database itself, which is handled even when it does not exist
        // yet. The two side files are touched only if an earlier run left them.
        if (!*suffix || std::filesystem::exists(file))
            store::MakePrivateFile(file);
    }
}

// A key given in the options wins; otherwise it comes from "device.key" in the data folder, which
// is made on first use and read again at later starts. A malformed key throws, and Start reports
// that as a failure to open the database.
std::string DeviceKey(const ServerOptions& o) {
    auto hex = o.deviceKey.empty()
                   ? store::ReadOrCreateSecret(o.dataDir / "device.key", store::NewDeviceKeyHex)
                   : o.deviceKey;
    auto key = store::DeviceKeyFromHex(hex);
    if (!key)
        throw std::runtime_error("the device key is not 64 hex digits");
    return *key;
}

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// never scanned.
bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

}  // namespace

// Holds everything the server owns and is also the service the transport calls. Its request
// methods can run on several network threads and workers at once.
struct Server::Impl : http::Service {
    explicit Impl(ServerOptions o) : options(std::move(o)) {
        // A database file lends its folder as the data folder. A PostgreSQL address has no folder,
        // and a bare name such as "game.db" has an empty parent path, so both end at "." below.
        if (options.dataDir.empty() && !store::IsPostgresUrl(options.database.string()))
            options.dataDir = options.database.parent_path();
        if (options.dataDir.empty())
            options.dataDir = ".";
        for (auto* name : kTitleFunctions)
            scripts.Reserve(name);
        for (auto* name : progress::kFunctionNames)
            functions.Reserve(name);
        // Echo hands its parameters straight back and exists only when test faults are switched
        // on.
        if (options.testFaults) {
            scripts.Register("Echo", [](const title::ScriptContext&, const json& p) { return p; });
            functions.Register("Echo", [](const db::FunctionContext&, const json& d) { return d; });
        }
    }

    // The order matters: "/health" is answered before the fault switch is asked, so it stays OK
    // while faults are armed, and "/test/fault" comes before it too, so arming never uses up a
    // fault. Without testFaults that path is looked up like any other.
    http::Response Serve(const http::Request& request) override {
        if (request.path == "/health")
            return http::Response::Json(200, R"({"status":"OK"})");
        if (options.testFaults && request.path == "/test/fault")
            return ArmFault(request);
        auto handler = router.Find(request.path);
        if (!handler)
            return http::Response::Json(404, R"({"error":"not found"})");
        // Asset requests pass by the switch, so they neither fail nor use up a fault meant for an
        // API call.
        if (handler != assets.get())
            if (auto fault = faults.Take())
                return FaultResponse(request, *fault);
        return handler->Handle(request);
    }

    // Tells whether a request may hold up its thread and so belongs on a worker. A path without a
    // handler returns false, which covers "/health" and the 404 answer, as neither waits for the
    // store.
    bool Blocking(const http::Request& request) override {
        auto handler = router.Find(request.path);
        if (!handler)
            return false;
        // On PostgreSQL every store call waits for the network: the many workers overlap those
        // waits, where the few network threads would stand still. Streams open where they are.
        const bool stream = request.Header("accept").find("text/event-stream") != std::string::npos;
        return handler->Blocking(request) || (sharedStore && handler != assets.get() && !stream);
    }

    // Only a store this process owns answers on the network threads without waiting for it.
    bool Later(const http::Request& request) override {
        auto handler = router.Find(request.path);
        return handler && !sharedStore && handler->Later(request);
    }
    // Call this only for a request that Later accepted: the handler is used without a null check,
    // and that relies on the routes staying the same while requests are served.
    void ServeLater(const http::Request& request, http::Reply reply) override {
        if (auto fault = faults.Take())
            return reply(FaultResponse(request, *fault));
        router.Find(request.path)->ServeLater(request, std::move(reply));
    }

    http::Response ArmFault(const http::Request& request) {
        // An empty body counts as {}, so a bare POST arms 3 faults with status 503. The error name
        // and code then keep the defaults of Fault.
        auto body = engine::ParseJsonBounded(request.body.empty() ? "{}" : request.body);
        if (request.method != "POST" || !body.is_object())
            return http::Response::Json(400, R"({"error":"POST a JSON object"})");
        http::FaultSwitch::Fault fault;
        int count = body.value("Count", 3);
        fault.status = body.value("Status", 503u);
        fault.error = body.value("Error", fault.error);
        fault.errorCode = body.value("ErrorCode", fault.errorCode);
        faults.Arm(count, fault);
        return http::Response::Json(200, R"({"status":"OK"})");
    }

    static http::Response FaultResponse(const http::Request& request,
                                        const http::FaultSwitch::Fault& fault) {
        return Unavailable(request, fault, "Injected fault");
    }

    // Retryable for the game: "DownstreamServiceUnavailable" on the title API.
    http::Response Busy(const http::Request& request) override {
        return Unavailable(request, http::FaultSwitch::Fault{},
                           "The server is busy; try again in a moment");
    }

    // Each API reports errors in its own form, so the path picks the body: a nested "error" object
    // for functions, a flat one for the database, and the title API's envelope for the rest. The
    // fault's status is the HTTP status in all three, but its error name and code appear only in
    // the last.
    static http::Response Unavailable(const http::Request& request,
                                      const http::FaultSwitch::Fault& fault, const char* message) {
        if (StartsWith(request.path, "/functions/"))
            return http::Response::Json(
                fault.status,
                json{{"error", {{"status", "UNAVAILABLE"}, {"message", message}}}}.dump());
        if (StartsWith(request.path, "/db/"))
            return http::Response::Json(fault.status, json{{"error", message}}.dump());
        json body = {{"code", fault.status},
                     {"status", "ServiceUnavailable"},
                     {"error", fault.error},
                     {"errorCode", fault.errorCode},
                     {"errorMessage", message}};
        return http::Response::Json(fault.status, body.dump());
    }

    void StartSignIn() {
        if (options.devIdentityProvider) {
            devIdentityProvider = std::make_unique<oidc::DevIdentityProvider>(
                options.dataDir,
                std::vector<std::string>{"checkers-google-dev", "checkers-facebook-dev"});
            engine::Log::Warning(
                "[Server] The development identity provider is on: anyone can sign in as any "
                "test identity");
        }
        // The development provider is passed as a bare pointer, null when it is off. It is
        // therefore made first, and Stop drops it after signIn.
        signIn = std::make_unique<oidc::SignInProviders>(options.signIn, devIdentityProvider.get());
    }

    // Runs work on a worker every period until the timer is canceled; a failure is logged.
    void Repeat(net::steady_timer& timer, std::chrono::seconds period, const char* what,
                std::function<void()> work) {
        // The next wait starts when the work is posted, not when it ends, so work that outlasts
        // its period can overlap its next run. `what` is kept as a bare pointer and should be a
        // string literal; the timer is kept by reference and has to outlive the wait.
        timer.expires_after(period);
        timer.async_wait([this, &timer, period, what, work](boost::system::error_code ec) {
            // A canceled wait arrives with an error; returning here without waiting again is what
            // ends the chain.
            if (ec)
                return;
            // The timer fires on a network thread, which must not wait for the store, so the work
            // moves to the pool.
            net::post(*workers, [what, work] {
                // An exception that left a pool task would end the whole process, so it stops here
                // and the next period tries again.
                try {
                    work();
                } catch (const std::exception& e) {
                    engine::Log::Warning(std::string("[Server] ") + what + " failed: " + e.what());
                }
            });
            Repeat(timer, period, what, work);
        });
    }

    void StartHousekeeping() {
        // The first run comes an hour after the start, which is why Start clears expired sessions
        // itself. Units differ: the matches are purged by a time in milliseconds, the replies by
        // one in seconds.
        Repeat(*timer, std::chrono::hours(1), "session clean-up", [this] {
            store->DeleteExpiredSessions(http::Now());
            // Ended matches stay readable for a while, so both players see the last turn.
            store->PurgeMatches(match::SystemMs() - kKeepEndedMatchesMs);
            store->PurgeReplies(http::Now() - http::RequestReplay::kKeepSeconds);
        });
        // The operator changes "meta/versions" and starts seasons from another process; the
        // open streams hear of it within about a second.
        Repeat(*versionTimer, std::chrono::seconds(1), "operator change check", [this] {
            // Start fills the list before the timers run and Stop clears it after the workers have
            // ended, so it is read without a lock.
            for (auto& watch : watches)
                watch->Check();
        });
    }

    // Relations and presence, the functions that change them and the gate of friend matches.
    void StartFriends() {
        // A clock from the options replaces the system clock for the friends and for the functions
        // registered here.
        match::Clock clock = options.clock ? match::Clock(options.clock) : match::SystemMs;
        friends = std::make_unique<social::Friends>(*store, clock, options.titleId);
        friends->Load();
        title::RegisterFriendFunctions(scripts, *friends);
        title::RegisterMatchFunctions(scripts, *matches, friends->Signs(), clock);
        // The gate keeps this bare pointer inside the matches, so the friends have to outlive
        // them; Stop resets the matches first.
        auto* f = friends.get();
        matches->SetFriendGate(
            {[f](const std::string& a, const std::string& b) { return f->MatchPermit(a, b); },
             [f](const std::string& a, const std::string& b) { f->MatchCreated(a, b); }});
    }

    // Servers sharing the database tell each other of their writes: the streams here hear of
    // them, and what this one keeps in memory follows.
    void HearOtherServers() {
        // Progress hears of a path before the hub does, so a stream woken by the change finds the
        // memory already updated. The callbacks use progress, hub and friends, so all three must
        // exist before this call, and Stop removes the callbacks before it drops them.
        store->HearOthers(
            {[this](const std::string& path) {
                 progress->Heard(path);
                 hub->Changed(path);
             },
             [this](const std::array<std::string, 2>& pair) { friends->Reload(pair); },
             [this](const std::string& player) { friends->ReloadName(player); }});
    }

    // These members live as long as the Server. Stop keeps the options, the registered functions
    // and any armed faults, and takes back only the handlers tied to matches, friends and
    // progress.
    ServerOptions options;
    title::CloudScript scripts;
    db::Functions functions;
    http::FaultSwitch faults;
    // Filled before the transport exists and emptied after the threads and workers have ended, so
    // lookups need no lock.
    http::Router router;

    // Nearly every service below is given a reference to the store, so it is opened first and
    // released last.
    std::unique_ptr<store::Store> store;
    std::unique_ptr<http::Authenticator> auth;
    std::unique_ptr<http::RequestReplay> replays;
    std::unique_ptr<db::ChangeHub> hub;
    std::unique_ptr<match::Matchmaker> matchmaker;
    std::unique_ptr<match::Matches> matches;
    std::unique_ptr<oidc::DevIdentityProvider> devIdentityProvider;
    std::unique_ptr<oidc::SignInProviders> signIn;
    std::unique_ptr<social::Friends> friends;
    std::unique_ptr<title::TitleApi> titleApi;
    std::unique_ptr<db::DbApi> dbApi;
    std::unique_ptr<analytics::AnalyticsApi> analyticsApi;
    std::unique_ptr<http::StaticFiles> assets;

    // One io_context per network thread, each kept running by its guard until Stop.
    std::vector<std::unique_ptr<net::io_context>> contexts;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
    std::unique_ptr<net::thread_pool> workers;
    std::unique_ptr<http::Transport> transport;
    std::unique_ptr<net::steady_timer> timer;
    std::unique_ptr<net::steady_timer> versionTimer;
    std::unique_ptr<progress::Progress> progress;
    std::vector<std::unique_ptr<db::TreeWatch>> watches;
    std::vector<std::thread> threads;
    // The port that Listen returned; it keeps its value after Stop.
    unsigned short port = 0;
    // Set at the very end of Start, so Stop does nothing after a failed start. It is a plain flag
    // without a lock: Start and Stop must not run at the same time.
    bool running = false;
    bool sharedStore = false;  // PostgreSQL, which other instances may share
};

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// Destroying a std::thread that was not joined ends the process, so the threads have to be stopped
// here. After an earlier Stop, or without a Start, the call does nothing.
Server::~Server() {
    Stop();
}

unsigned short Server::Start() {
    auto& m = *impl_;
    if (m.running)
        return m.port;
    // hardware_concurrency may return 0 when the number is unknown; the maximum keeps at least one
    // network thread.
    int threads = m.options.threads > 0
                      ? m.options.threads
                      : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    try {
        // Set before any request can arrive, since it decides which requests go to the workers. On
        // PostgreSQL there are no database files to prepare, but the data folder is still needed,
        // among others for the device key.
        m.sharedStore = store::IsPostgresUrl(m.options.database.string());
        if (m.sharedStore)
            store::MakePrivateFolder(m.options.dataDir);
        else
            PrepareFiles(m.options);
        m.store = store::OpenStore(m.options.database.string(),
                                   StoreConnections(m.options, threads), DeviceKey(m.options));
        m.store->DeleteExpiredSessions(http::Now());
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("cannot open the database: ") + e.what());
    }
    m.auth = std::make_unique<http::Authenticator>(*m.store, m.options.callsPerSecond);
    m.replays = std::make_unique<http::RequestReplay>(*m.store);
    m.hub = std::make_unique<db::ChangeHub>(*m.store);
    db::EnsureVersions(*m.store, CHECKERS_VERSION);
    m.watches.push_back(std::make_unique<db::TreeWatch>(*m.store, *m.hub, db::kVersionsPath));
    m.progress =
        std::make_unique<progress::Progress>(*m.store, *m.hub, m.options.scoring, match::SystemMs);
    m.progress->Load();
    m.progress->Register(m.functions);
    // A new season: the score table and the buckets are read again before the streams hear.
    m.watches.push_back(
        std::make_unique<db::TreeWatch>(*m.store, *m.hub, progress::kResetPath, [&m] {
            m.progress->Load();
            m.hub->Changed("all_scores");
            m.hub->Changed("ranks");
        }));
    title::TitleSettings settings;
    settings.titleId = m.options.titleId;
    settings.hashStrength = m.options.fastPasswordHashes ? http::HashStrength::Minimal
                                                         : http::HashStrength::Interactive;
    settings.dataDir = m.options.dataDir;
    settings.passwordCallsPerSecond = m.options.passwordCallsPerSecond;
    if (!m.options.wordLists.empty()) {
        settings.profanity = engine::ProfanityFilter::LoadFolder(m.options.wordLists);
        engine::Log::Info("[Server] " + std::to_string(settings.profanity.Size()) +
                          " words no display name may hold, from " + m.options.wordLists.string());
    }
    settings.accountsPerHour = m.options.accountsPerHour;
    m.matchmaker = std::make_unique<match::Matchmaker>(*m.store, match::SystemMs);
    match::MatchSettings matchSettings;
    matchSettings.turnSeconds = m.options.turnSeconds;
    matchSettings.turnGraceSeconds = m.options.turnGraceSeconds;
    matchSettings.emptyTurnLimit = m.options.emptyMoveLimit;
    m.matches = std::make_unique<match::Matches>(*m.store, matchSettings, match::SystemMs);
    // Needs the matches, which get their friend gate here. HearOtherServers follows because its
    // callbacks reach into the friends.
    m.StartFriends();
    m.HearOtherServers();
    title::RegisterGameServiceFunctions(m.scripts);
    m.StartSignIn();
    // The title API takes references to all these services, so it can only be built once
    // matchmaker, matches, friends and sign-in exist.
    m.titleApi = std::make_unique<title::TitleApi>(
        title::TitleServices{*m.store, *m.auth, m.scripts, *m.matchmaker, *m.matches, *m.friends,
                             m.signIn.get(), m.replays.get()},
        settings);
    m.dbApi = std::make_unique<db::DbApi>(*m.store, *m.auth, *m.hub, m.functions);
    m.dbApi->ServeOrderedReads(m.progress.get());
    m.dbApi->KeepReplies(m.replays.get());
    // Handlers are mounted as bare pointers and stay owned by the fields of Impl. One handler may
    // serve several prefixes, as the database API does for "/db/" and "/functions/".
    m.router = http::Router();
    for (auto* prefix : {"/Client/", "/Match/", "/Object/", "/CloudScript/"})
        m.router.Mount(prefix, m.titleApi.get());
    m.router.Mount(oidc::SignInProviders::kPath, m.signIn.get());
    if (m.devIdentityProvider)
        m.router.Mount(std::string(oidc::DevIdentityProvider::kPrefix) + "/",
                       m.devIdentityProvider.get());
    m.router.Mount("/db/", m.dbApi.get());
    m.analyticsApi =
        std::make_unique<analytics::AnalyticsApi>(*m.store, *m.auth, m.options.analytics);
    m.router.Mount(analytics::AnalyticsApi::kPath, m.analyticsApi.get());
    m.router.Mount("/functions/", m.dbApi.get());
    // Without an assets folder the prefix is not mounted, and its paths are answered with 404.
    if (!m.options.assets.empty()) {
        m.assets = std::make_unique<http::StaticFiles>(m.options.assets, "/assets/");
        m.router.Mount("/assets/", m.assets.get());
    }

    std::vector<net::io_context*> contexts;
    for (int i = 0; i < threads; ++i) {
        // The hint of 1 tells Asio that a single thread runs this context, which holds because
        // each context gets one thread below.
        m.contexts.push_back(std::make_unique<net::io_context>(1));
        m.guards.push_back(net::make_work_guard(*m.contexts.back()));
        contexts.push_back(m.contexts.back().get());
    }
    m.workers = std::make_unique<net::thread_pool>(BlockingThreads(threads));
    http::TransportLimits limits;
    limits.maxBody = m.options.maxBody;
    limits.maxConnections = m.options.maxConnections;
    limits.maxConnectionsPerAddress = m.options.maxConnectionsPerAddress;
    limits.behindGraceSeconds = m.options.streamGraceSeconds;
    m.transport = std::make_unique<http::Transport>(contexts, *m.workers, m, limits);
    try {
        // The port is open from here on, but no handler runs until the threads start further down.
        // The setup in between can therefore change shared state without a lock.
        m.port = m.transport->Listen(m.options.address, m.options.port);
    } catch (const std::exception& e) {
        m.transport.reset();
        m.workers.reset();
        m.guards.clear();
        m.contexts.clear();
        m.store.reset();
        throw std::runtime_error("cannot listen on " + m.options.address + ":" +
                                 std::to_string(m.options.port) + ": " + e.what());
    }
    // Url() contains the port, which is known only after Listen has returned.
    m.signIn->SetServerUrl(Url());
    // Both timers sit on the first context, so one network thread fires them and sets them again.
    m.timer = std::make_unique<net::steady_timer>(*m.contexts.front());
    m.versionTimer = std::make_unique<net::steady_timer>(*m.contexts.front());
    m.StartHousekeeping();
    for (int i = 0; i < threads; ++i)
        m.threads.emplace_back([io = m.contexts[static_cast<size_t>(i)].get()] { io->run(); });
    m.running = true;
    engine::Log::Info("[Server] Listening on " + Url());
    return m.port;
}

// Must not be called from a network thread or a worker, as it waits for both to end.
void Server::Stop() {
    auto& m = *impl_;
    if (!m.running)
        return;
    m.running = false;
    // Calls from other servers are cut off first, because they use progress, hub and friends,
    // which go away below.
    m.store->HearOthers({});
    // Writes commit before their reply goes out, so stopping here loses no answered write.
    for (auto& c : m.contexts)
        c->stop();
    for (auto& t : m.threads)
        t.join();
    m.threads.clear();
    // No network thread is left, so the transport and the timers can be closed from this thread
    // without a race.
    m.transport->Close();
    m.timer->cancel();
    m.versionTimer->cancel();
    // Waits for the work already handed to the pool, such as a clean-up run or a watch check.
    // Until it returns, the store, the watches and the services have to stay whole.
    m.workers->join();
    m.progress->Stop();  // answers the calls it took
    m.transport.reset();
    // The timers belong to the first context and have to be destroyed before it.
    m.timer.reset();
    m.versionTimer.reset();
    m.watches.clear();
    m.guards.clear();
    m.contexts.clear();  // drops the connections
    m.workers.reset();
    // The empty router drops its bare pointers before the handlers behind them are destroyed.
    m.router = http::Router();
    m.assets.reset();
    m.dbApi.reset();
    m.analyticsApi.reset();
    m.titleApi.reset();
    m.signIn.reset();
    m.devIdentityProvider.reset();
    for (auto* name : kMatchFunctions)
        m.scripts.Register(name, nullptr);
    title::UnregisterFriendFunctions(m.scripts);
    m.matches.reset();
    m.friends.reset();
    m.matchmaker.reset();
    progress::Progress::Unregister(m.functions);
    m.progress.reset();
    m.hub.reset();
    m.auth.reset();
    // Last, since the services released above were given references to it.
    m.store.reset();
    engine::Log::Info("[Server] Stopped");
}

// Zero until Start has opened a port.
unsigned short Server::Port() const {
    return impl_->port;
}

std::string Server::Url() const {
    auto& address = impl_->options.address;
    bool v6 = address.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + address + "]" : address) + ":" + std::to_string(impl_->port);
}

// Arms the same switch as a POST to "/test/fault", but from within the process and without the
// testFaults option.
void Server::FailNextCalls(int count, unsigned status, std::string error, int errorCode) {
    impl_->faults.Arm(count, {status, std::move(error), errorCode});
}

// The reference stays valid as long as the Server exists, also while it is stopped.
title::CloudScript& Server::Scripts() {
    return impl_->scripts;
}
db::Functions& Server::DatabaseFunctions() {
    return impl_->functions;
}

}  // namespace server
