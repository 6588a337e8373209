// checkers-loadgen: measures requests per second and latency of one request over many
// keep-alive connections.
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "FriendSeed.h"
#include "LoadGenerator.h"
#include "MatchLoad.h"

namespace {

// The defaults quoted here are plain text. main sets none of them, so they have to match the
// initial values of the option structs, and a default changed there must be changed here too.
constexpr const char* kHelp =
    "usage: checkers-loadgen --url http://HOST:PORT/PATH [options]\n"
    "       checkers-loadgen --url http://HOST:PORT --matches N [options]\n"
    "       checkers-loadgen --seed-friends DB --tickets FILE [--players N] [--friends-each N]\n"
    "       checkers-loadgen --url http://HOST:PORT --friend-lists FILE [options]\n"
    "  --url URL             the target (http only); {c} in its path: the connection's number\n"
    "  --connections N       keep-alive connections (default 100)\n"
    "  --duration SECONDS    how long to measure (default 10)\n"
    "  --warmup SECONDS      load before the measurement starts\n"
    "  --rate N              requests per second offered (default: closed loop)\n"
    "  --threads N           network threads (default 1)\n"
    "  --method M            the request method (default GET)\n"
    "  --header 'Name: v'    a request header; may be given again\n"
    "  --body TEXT           the request body\n"
    "  --body-file FILE      the request body from a file\n"
    "  --matches N           play N online matches at once instead\n"
    "  --ramp SECONDS        time over which the matches start\n"
    "  --think SECONDS       pause before each turn\n"
    "  --poll SECONDS        pause between polls of the match state\n"
    "  --players-per-connection N  players of --matches sharing one connection\n"
    "  --seed-friends DB     write players who each have friends into a new database\n"
    "  --tickets FILE        where --seed-friends writes the players' session tickets\n"
    "  --players N           players of --seed-friends (default 10000)\n"
    "  --friends-each N      friends of each player, even (default 50)\n"
    "  --friend-lists FILE   friend list refreshes, each of the next player of that ticket list\n"
    "  --help                this text\n"
    "  --version             the program's version\n";

// One line on standard error and the exit code of bad input.
int Refuse(const std::string& reason) {
    std::cerr << "checkers-loadgen: " << reason << " (checkers-loadgen --help lists the options)\n";
    return 2;
}

// Cuts the URL by hand into host, port and target: localhost:8080/a/b after the scheme gives
// localhost, 8080 and /a/b. Without a path the target is "/", and without a colon o.port keeps the
// value it had. A port that is no number makes std::stoi throw, which main's catch reports as a
// bad value for --url. False means another scheme or an empty host.
bool ParseUrl(const std::string& url, loadgen::LoadOptions& o) {
    const std::string scheme = "http://";
    if (url.rfind(scheme, 0) != 0)
        return false;
    auto rest = url.substr(scheme.size());
    auto slash = rest.find('/');
    auto hostPort = rest.substr(0, slash);
    o.target = slash == std::string::npos ? "/" : rest.substr(slash);
    auto colon = hostPort.rfind(':');
    o.host = hostPort.substr(0, colon);
    if (colon != std::string::npos)
        o.port = static_cast<unsigned short>(std::stoi(hostPort.substr(colon + 1)));
    return !o.host.empty();
}

}  // namespace

// Each connection takes a file descriptor, and the soft limit can be lower than the number of
// connections asked for. A process may raise its soft limit up to the hard one without privileges,
// so that is as far as this goes. A failure is not reported and the run continues under the old
// limit.
void RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Of the general options only host, port, threads and duration reach a match run; --connections,
// --rate, --warmup, --header and the body have no effect on it. m is a copy, so filling these in
// leaves main's options alone.
int RunMatches(const loadgen::LoadOptions& o, loadgen::MatchLoadOptions m) {
    m.host = o.host;
    m.port = o.port;
    m.threads = o.threads;
    m.duration = o.duration;
    auto r = loadgen::RunMatchLoad(m);
    std::printf("matches %d  ramp %llds  duration %llds  think %.1fs  poll %.1fs\n", m.matches,
                static_cast<long long>(m.ramp.count()), static_cast<long long>(m.duration.count()),
                m.thinkSeconds, m.pollSeconds);
    std::printf("running matches min %d  mean %.0f  max %d  ended %llu\n", r.runningMin,
                r.runningMean, r.runningMax, static_cast<unsigned long long>(r.matchesEnded));
    // Rates are taken over the configured duration, not a measured time: 3000 actions with
    // --duration 10 print as 300/s.
    std::printf("MatchAction %llu (%.0f/s)  p50 %.2f ms  p99 %.2f ms  max %.2f ms\n",
                static_cast<unsigned long long>(r.actions.count),
                r.actions.count / static_cast<double>(m.duration.count()), r.actions.p50Ms,
                r.actions.p99Ms, r.actions.maxMs);
    std::printf("GetSharedGroupData %llu (%.0f/s)  p50 %.2f ms  p99 %.2f ms  max %.2f ms\n",
                static_cast<unsigned long long>(r.polls.count),
                r.polls.count / static_cast<double>(m.duration.count()), r.polls.p50Ms,
                r.polls.p99Ms, r.polls.maxMs);
    std::printf("refused turns %llu  failures %llu\n", static_cast<unsigned long long>(r.refused),
                static_cast<unsigned long long>(r.failures));
    // The exit code depends on actions alone: a run with refused turns or failures still returns 0
    // once a single action was counted.
    return r.actions.count > 0 ? 0 : 1;
}

// The players' tickets, one a line; false when there are none.
bool ReadTickets(const std::string& file, std::vector<std::string>& tickets) {
    // A file that cannot be opened gives no lines, so it ends in the same false as an empty one.
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            tickets.push_back(line);
    return !tickets.empty();
}

// Each refresh is the game's own request, for the next player in the list.
void FriendListRequests(loadgen::LoadOptions& o, std::vector<std::string> tickets) {
    // Replaces whatever --method, --body and the path of --url had set, so it has to run after the
    // whole command line is read. Headers given with --header stay, and this one is added behind
    // them.
    o.method = "POST";
    o.target = "/Client/GetFriendsList";
    o.headers.push_back("Content-Type: application/json");
    o.body = R"({"IncludeFacebookFriends":false,"IncludeSteamFriends":false,)"
             R"("ProfileConstraints":{"ShowDisplayName":true,"ShowTags":true}})";
    o.authorizations = std::move(tickets);
}

// Reads all options first, then picks one job: seeding returns before a URL is asked for, matches
// come next, and the plain request load is what remains. The exit code is 2 for bad input, 1 for a
// run that failed or counted nothing, 0 otherwise.
int main(int argc, char** argv) {
    loadgen::LoadOptions o;
    loadgen::MatchLoadOptions matches;
    loadgen::FriendSeedOptions seed;
    std::string friendLists;
    bool matchMode = false;
    bool haveUrl = false;
    // Declared outside the try so that the catch can still name the option being read.
    std::string arg;
    try {
        for (int i = 1; i < argc; ++i) {
            arg = argv[i];
            // Takes the word after the option and moves i past it, so the loop does not read the
            // value as an option. The word itself is not looked at: one that starts with "--" is
            // taken as a value too.
            auto next = [&]() -> std::string {
                if (i + 1 >= argc)
                    throw std::invalid_argument("no value");
                return argv[++i];
            };
            if (arg == "--help") {
                std::cout << kHelp;
                return 0;
            } else if (arg == "--version") {
                std::cout << "checkers-loadgen " CHECKERS_VERSION "\n";
                return 0;
            } else if (arg == "--url") {
                haveUrl = ParseUrl(next(), o);
            } else if (arg == "--connections") {
                o.connections = std::stoi(next());
            } else if (arg == "--duration") {
                o.duration = std::chrono::seconds(std::stoi(next()));
            } else if (arg == "--warmup") {
                o.warmup = std::chrono::seconds(std::stoi(next()));
            } else if (arg == "--rate") {
                o.rate = std::stod(next());
            } else if (arg == "--threads") {
                o.threads = std::stoi(next());
            } else if (arg == "--matches") {
                matches.matches = std::stoi(next());
                matchMode = true;
            } else if (arg == "--ramp") {
                matches.ramp = std::chrono::seconds(std::stoi(next()));
            } else if (arg == "--think") {
                matches.thinkSeconds = std::stod(next());
            } else if (arg == "--players-per-connection") {
                matches.playersPerConnection = std::stoi(next());
            } else if (arg == "--poll") {
                matches.pollSeconds = std::stod(next());
            } else if (arg == "--seed-friends") {
                seed.database = next();
            } else if (arg == "--tickets") {
                seed.ticketsFile = next();
            } else if (arg == "--players") {
                seed.players = std::stoi(next());
            } else if (arg == "--friends-each") {
                seed.friendsEach = std::stoi(next());
            } else if (arg == "--friend-lists") {
                friendLists = next();
            } else if (arg == "--method") {
                o.method = next();
            } else if (arg == "--header") {
                o.headers.push_back(next());
            } else if (arg == "--body") {
                o.body = next();
            } else if (arg == "--body-file") {
                std::ifstream in(next(), std::ios::binary);
                std::ostringstream text;
                text << in.rdbuf();
                o.body = text.str();
            } else {
                return Refuse("unknown option \"" + arg + "\"");
            }
        }
    } catch (const std::exception&) {
        // Covers the missing value thrown by next and the invalid_argument and out_of_range that
        // std::stoi and std::stod throw, so that none of them ends the program uncaught.
        return Refuse("bad or missing value for " + arg);
    }
    if (!seed.database.empty()) {
        // With 10000 players, 50 friends each pass and 51 are refused as odd. 50 friends among 50
        // players are refused too, because a player has only 49 others to be friends with.
        if (seed.ticketsFile.empty() || seed.players < 2 || seed.friendsEach < 2 ||
            seed.friendsEach % 2 || seed.friendsEach >= seed.players)
            return Refuse(
                "--seed-friends needs --tickets, and an even --friends-each below --players");
        return loadgen::SeedFriends(seed) ? 0 : 1;
    }
    if (!haveUrl)
        return Refuse("--url http://HOST:PORT/PATH is required");
    if (!friendLists.empty()) {
        std::vector<std::string> tickets;
        if (!ReadTickets(friendLists, tickets))
            return Refuse("no tickets in " + friendLists);
        FriendListRequests(o, std::move(tickets));
    }
    // Has to come before either kind of run opens its connections.
    RaiseFileLimit();
    // --matches wins over --friend-lists: RunMatches reads no part of the request built above.
    if (matchMode)
        return RunMatches(o, matches);
    auto r = loadgen::RunLoad(o);
    // The std::to_string temporary lives until the end of the whole printf call, so its c_str()
    // stays valid there. The cast drops the fraction: a rate of 2500.7 prints as 2500/s.
    std::printf(
        "connections %d  offered %s  duration %llds  requests %llu  failures %llu\n", o.connections,
        o.rate > 0 ? (std::to_string(static_cast<long long>(o.rate)) + "/s").c_str()
                   : "closed loop",
        static_cast<long long>(o.duration.count()), static_cast<unsigned long long>(r.requests),
        static_cast<unsigned long long>(r.failures));
    std::printf("requests/s %.0f  p50 %.2f ms  p99 %.2f ms  max %.2f ms\n", r.RequestsPerSecond(),
                r.p50Ms, r.p99Ms, r.maxMs);
    return r.requests > 0 ? 0 : 1;
}
