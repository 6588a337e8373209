// checkers-server: the game backend on its own.
#include <sys/resource.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ConfigFile.h"
#include "Server.h"
#include "analytics/AnalyticsApi.h"
#include "db/Versions.h"
#include "engine/Log.h"
#include "progress/Season.h"
#include "settings/AssetsDir.h"
#include "store/Store.h"

namespace {

// Of the defaults quoted here, main itself sets just the word lists. The others are plain text in
// this string, so a default changed elsewhere has to be changed here by hand as well.
constexpr const char* kHelp =
    "usage: checkers-server --listen ADDR:PORT --db FILE [options]\n"
    "       checkers-server --config FILE [options]\n"
    "       checkers-server versions --db FILE --multiplayer X.Y.Z --available X.Y.Z\n"
    "       checkers-server season --db FILE\n"
    "       checkers-server analytics --db FILE [--day YYYY-MM-DD]\n"
    "  --config FILE        settings from FILE, `key = value` a line; the command line wins\n"
    "  --listen ADDR:PORT   where to listen (port 0: any free port, logged)\n"
    "  --db FILE            the SQLite database, created when missing\n"
    "  --assets DIR         files served under /assets/\n"
    "  --data-dir DIR       where outbox.jsonl and device.key are (default: the database's "
    "folder)\n"
    "  --word-lists DIR     words no display name may hold (default: the installed lists)\n"
    "  --threads N          network threads (default: one per core)\n"
    "  --rate-limit N       calls per second per login (default 100; 0: off)\n"
    "  --max-body BYTES     largest request body (default 65536)\n"
    "  --device-key HEX     64 hex digits keying the device ids (default: DATA-DIR/device.key)\n"
    "  --account-rate N     new accounts per address and hour (default 20; 0: off)\n"
    "  --max-connections N  open connections at most (default: what the descriptors allow)\n"
    "  --title-id ID        refuse logins that name another title\n"
    "  --turn-seconds S     a turn's length in online matches (default 37.5)\n"
    "  --turn-grace S       added before a time-out claim is accepted (default 3)\n"
    "  --google-client-id ID       Google sign-in on, with the app's OAuth client id\n"
    "  --google-client-secret S    its installed-app secret, if Google issued one\n"
    "  --google-issuer URL         its issuer (default https://accounts.google.com)\n"
    "  --google-scopes S           its scopes (default \"openid profile email\")\n"
    "  --facebook-client-id ID     Facebook sign-in on, with the app's OAuth client id\n"
    "  --facebook-client-secret S  its installed-app secret, if Facebook issued one\n"
    "  --facebook-issuer URL       its issuer (default https://www.facebook.com)\n"
    "  --facebook-scopes S         its scopes (default \"openid public_profile email\")\n"
    "  --dev-identity-provider     development only: a test sign-in provider under /dev-idp/\n"
    "  --test-faults        test builds only: POST /test/fault and the Echo functions\n"
    "  --log-level LEVEL    info, warning or error\n"
    "  --help               this text\n"
    "  --version            the program's version\n";

// One line on standard error and the exit code of bad input.
int Refuse(const std::string& reason) {
    // The result is meant to be returned from main: 2 says the arguments were wrong, while the
    // commands below return 1 when the arguments were fine but the work failed.
    std::cerr << "checkers-server: " << reason << " (checkers-server --help lists the options)\n";
    return 2;
}

// Thousands of keep-alive clients need more descriptors than the usual default.
void RaiseFileLimit() {
    // Lifts the soft limit to the hard one, which needs no privilege. A failure of either call is
    // ignored and the server runs with the limit it has. It has to happen before the server is
    // built, so that whatever sizes itself by the soft limit sees the raised value.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Cuts at the last colon, because an IPv6 address holds colons itself: "[::1]:8080" gives "::1"
// and 8080. On false the outputs may already be partly written, so the caller must not use them.
bool SplitAddress(const std::string& text, std::string& address, unsigned short& port) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    address = text.substr(0, colon);
    // The brackets belong to the notation and not to the address. "[]" becomes an empty address
    // here and is refused by the last line.
    if (address.size() > 1 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    try {
        // stoul stops quietly at the first character that is no digit, so the count of characters
        // read is compared with the length of the port text: "80x" reads 2 of 3 and is refused.
        // "-1" wraps round to a huge value and fails the range test.
        size_t used = 0;
        unsigned long value = std::stoul(text.substr(colon + 1), &used);
        if (used != text.size() - colon - 1 || value > 65535)
            return false;
        port = static_cast<unsigned short>(value);
    } catch (const std::exception&) {
        // stoul throws when there are no digits, as in "localhost:", and when the number
        // overflows; both count as a bad address.
        return false;
    }
    // ":8080" ends here as false: listening on all interfaces has to be asked for with an explicit
    // address.
    return !address.empty();
}

// A number of seconds of at least 0; throws for anything else.
double PositiveSeconds(const std::string& text) {
    size_t used = 0;
    double value = std::stod(text, &used);
    // Written as !(value >= 0) because stod also accepts "nan", for which a plain value < 0 would
    // be false. The upper bound of one day also stops "inf", and the length test refuses trailing
    // text such as "37.5s".
    if (used != text.size() || !(value >= 0) || value > 86400)
        throw std::invalid_argument("seconds");
    // The exceptions, from stod or from the test above, are caught in main's option loop, which
    // names the option in its message.
    return value;
}

// The provider setting an option names ("--google-client-id", ...), or null.
std::string* ProviderSetting(server::oidc::SignInSettings& signIn, const std::string& arg) {
    // Both providers share one list of names: "--google-client-id" loses its prefix and
    // "client-id" picks the field. The pointer leads into signIn, so main can write the value
    // through it as long as its options live.
    for (auto [prefix, provider] :
         {std::pair{"--google-", &signIn.google}, std::pair{"--facebook-", &signIn.facebook}}) {
        if (arg.rfind(prefix, 0) != 0)
            continue;
        const std::string name = arg.substr(std::string(prefix).size());
        if (name == "issuer")
            return &provider->issuer;
        if (name == "client-id")
            return &provider->clientId;
        if (name == "client-secret")
            return &provider->clientSecret;
        if (name == "scopes")
            return &provider->scopes;
    }
    // Also reached by a known prefix with an unknown ending, such as "--google-foo"; main then
    // goes on to its remaining options and finally refuses it as unknown.
    return nullptr;
}

// `checkers-server versions --db FILE --multiplayer X.Y.Z --available X.Y.Z`: the operator's way
// to set "meta/versions"; a running server on the same file passes the change on.
int SetVersions(int argc, char** argv) {
    constexpr const char* kVersionsUsage =
        "versions takes --db FILE --multiplayer X.Y.Z --available X.Y.Z";
    std::map<std::string, std::string> values;
    // Starts at 2, after the program and the word "versions", and takes flag and value in pairs.
    // An unknown flag, a repeated one or one without a value gets the usage line.
    for (int i = 2; i < argc; i += 2) {
        std::string flag = argv[i];
        if ((flag != "--db" && flag != "--multiplayer" && flag != "--available") || i + 1 >= argc ||
            values.count(flag))
            return Refuse(kVersionsUsage);
        values[flag] = argv[i + 1];
    }
    // The loop lets in just the three known flags, each once, so a count of three means that all
    // of them were given.
    if (values.size() != 3)
        return Refuse(kVersionsUsage);
    // Both versions are checked before the database is opened, so a typing error leaves the file
    // alone.
    for (auto* flag : {"--multiplayer", "--available"}) {
        if (!server::db::ValidVersion(values[flag])) {
            std::cerr << "checkers-server: " << flag << " takes a version of three numbers, like "
                      << "1.4.2, not \"" << values[flag] << "\"\n";
            return 2;
        }
    }
    try {
        auto store = server::store::OpenSqliteStore(values["--db"], 1);
        server::db::WriteVersions(*store, values["--multiplayer"], values["--available"]);
    } catch (const std::exception& e) {
        // Exit code 1, unlike the 2 of bad arguments, lets a calling script tell a failing
        // database from a wrong command line.
        std::cerr << "checkers-server: cannot write the versions: " << e.what() << "\n";
        return 1;
    }
    std::cout << "meta/versions: multiplayer " << values["--multiplayer"] << ", available "
              << values["--available"] << "\n";
    return 0;
}

// `checkers-server season --db FILE`: the operator starts a new season; a running server on the
// same file shows it to its clients.
int StartSeason(int argc, char** argv) {
    // Four arguments exactly: the program, "season", "--db" and the file.
    if (argc != 4 || std::string(argv[2]) != "--db")
        return Refuse("season takes --db FILE");
    try {
        auto store = server::store::OpenSqliteStore(argv[3], 1);
        // The full name matters: this calls the function in server::progress, not the one it
        // stands in, which has the same short name.
        auto reset = server::progress::StartSeason(*store, std::time(nullptr));
        std::cout << "new season: scores and ranks cleared, next reset at " << reset << "\n";
    } catch (const std::exception& e) {
        std::cerr << "checkers-server: cannot start the season: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// True for "YYYY-MM-DD".
bool ValidDay(const std::string& day) {
    // The length is tested first, so the indexes up to 9 used here and below exist. The check
    // covers the shape alone; the calendar is not consulted.
    if (day.size() != 10 || day[4] != '-' || day[7] != '-')
        return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(day[i])))
            return false;
    return true;
}

// `checkers-server analytics --db FILE [--day YYYY-MM-DD]`: the events received on a day (today,
// UTC, by default), a line per event name with its count, then the total.
int AnalyticsSummary(int argc, char** argv) {
    constexpr const char* kUsage = "analytics takes --db FILE [--day YYYY-MM-DD]";
    std::map<std::string, std::string> values;
    // The same pairs of flag and value as in SetVersions, but "--day" may be left out, so "--db"
    // is asked for by name afterwards instead of by a count.
    for (int i = 2; i < argc; i += 2) {
        std::string flag = argv[i];
        if ((flag != "--db" && flag != "--day") || i + 1 >= argc || values.count(flag))
            return Refuse(kUsage);
        values[flag] = argv[i + 1];
    }
    if (!values.count("--db"))
        return Refuse(kUsage);
    // The default day goes through the same ValidDay test as a given one before it reaches the
    // store.
    const std::string day =
        values.count("--day") ? values["--day"] : server::analytics::DayOf(std::time(nullptr));
    if (!ValidDay(day))
        return Refuse("--day takes a date like 2026-01-31, not \"" + day + "\"");
    try {
        auto store = server::store::OpenSqliteStore(values["--db"], 1);
        std::int64_t total = 0;
        std::cout << "analytics of " << day << " (UTC)\n";
        // A day without events prints no names and ends with "total 0", which is still a success.
        for (const auto& [name, count] : store->AnalyticsSummary(day)) {
            std::cout << name << " " << count << "\n";
            total += count;
        }
        std::cout << "total " << total << "\n";
    } catch (const std::exception& e) {
        std::cerr << "checkers-server: cannot read the analytics: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// The arguments with the settings of `--config FILE` in front as `--key value`, so that the
// command line wins; `fromFile` counts them. None when the file is refused.
// The word lists installed with this program (the source tree's for one in the build tree).
std::filesystem::path DefaultWordLists() {
    // With an error_code, read_symlink reports a failure instead of throwing. The path is then
    // passed on empty, so a missing /proc does not keep the server from starting.
    std::error_code ec;
    auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        program.clear();
    return settings::AssetsDirFor({program, CHECKERS_BUILD_DIR,
                                   std::filesystem::path(CHECKERS_ASSETS_DIR) / "Profanity",
                                   CHECKERS_SERVER_WORD_LISTS});
}

// The order of the result is what lets the command line win, since main assigns options from front
// to back. A file with "db = a" and the argument "--db b" give "--db", "a", "--db", "b" with
// fromFile 2, and b stays.
std::optional<std::vector<std::string>> Arguments(int argc, char** argv, std::size_t& fromFile) {
    std::vector<std::string> file, given;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) != "--config") {
            given.emplace_back(argv[i]);
            continue;
        }
        std::string error;
        // A --config without a FILE, or a further one after a file that gave settings, is not read
        // at all. The error text then stays empty, which selects the general message below.
        auto settings =
            i + 1 < argc && file.empty() ? server::ReadConfigFile(argv[++i], error) : std::nullopt;
        if (!settings) {
            Refuse(error.empty() ? "--config takes one FILE" : error);
            return std::nullopt;
        }
        for (auto& setting : *settings) {
            // Settings are passed on as a key followed by a value. All of these but "config" take
            // no value in main, so the value would be read there as the next option; "config" is
            // resolved here and main does not know it.
            if (setting.key == "config" || setting.key == "test-faults" || setting.key == "help" ||
                setting.key == "version" || setting.key == "dev-identity-provider") {
                // By now i stands on the file's name, so the message starts with the file and the
                // line of the setting.
                Refuse(std::string(argv[i]) + " line " + std::to_string(setting.line) + ": " +
                       setting.key + " is for the command line only");
                return std::nullopt;
            }
            file.push_back("--" + setting.key);
            file.push_back(setting.value);
        }
    }
    // Taken before the command line is appended, because main compares indexes with it to tell
    // where an option came from.
    fromFile = file.size();
    file.insert(file.end(), given.begin(), given.end());
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    // A command counts only as the first argument. It returns before any server option is parsed,
    // so it works with its own flags and cannot be combined with a configuration file.
    if (argc > 1 && std::string(argv[1]) == "versions")
        return SetVersions(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "season")
        return StartSeason(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "analytics")
        return AnalyticsSummary(argc, argv);
    std::size_t fromFile = 0;
    const auto args = Arguments(argc, argv, fromFile);
    // Arguments has already printed the reason.
    if (!args)
        return 2;
    server::ServerOptions options;
    // Set before the loop, so that a --word-lists from the file or the command line replaces it.
    options.wordLists = DefaultWordLists();
    bool listenGiven = false;
    for (std::size_t i = 0; i < args->size(); ++i) {
        // The reference and the origin are fixed before next() moves i on to the value, so
        // messages name the option and its source, not the value. The list is const, which keeps
        // the reference valid.
        const std::string& arg = (*args)[i];
        const std::string where = i < fromFile ? "the configuration file's " : "";
        // Takes the following argument, whatever it looks like, and skips it in the loop. A lambda
        // cannot return from main, so a missing value ends the program here.
        auto next = [&]() -> std::string {
            if (i + 1 >= args->size()) {
                Refuse(arg + " needs a value");
                std::exit(2);
            }
            return (*args)[++i];
        };
        try {
            if (arg == "--help") {
                std::cout << kHelp;
                return 0;
            } else if (arg == "--version") {
                std::cout << "checkers-server " CHECKERS_VERSION "\n";
                return 0;
            } else if (arg == "--listen") {
                if (!SplitAddress(next(), options.address, options.port))
                    return Refuse(where + "--listen takes ADDR:PORT");
                listenGiven = true;
            } else if (arg == "--db") {
                options.database = next();
            } else if (arg == "--assets") {
                options.assets = next();
            } else if (arg == "--data-dir") {
                options.dataDir = next();
            } else if (arg == "--word-lists") {
                options.wordLists = next();
                // A mistyped folder would quietly let every name through.
                if (!std::filesystem::is_directory(options.wordLists))
                    return Refuse(where +
                                  "--word-lists names no folder: " + options.wordLists.string());
            } else if (arg == "--threads") {
                options.threads = std::stoi(next());
            } else if (arg == "--rate-limit") {
                options.callsPerSecond = std::stod(next());
            } else if (arg == "--device-key") {
                options.deviceKey = next();
            } else if (arg == "--account-rate") {
                options.accountsPerHour = std::stod(next());
            } else if (arg == "--max-connections") {
                options.maxConnections = std::stoul(next());
            } else if (arg == "--max-body") {
                options.maxBody = std::stoul(next());
            } else if (arg == "--title-id") {
                options.titleId = next();
            } else if (arg == "--turn-seconds") {
                options.turnSeconds = PositiveSeconds(next());
            } else if (arg == "--turn-grace") {
                options.turnGraceSeconds = PositiveSeconds(next());
            } else if (auto* provider = ProviderSetting(options.signIn, arg)) {
                *provider = next();
            } else if (arg == "--dev-identity-provider") {
                options.devIdentityProvider = true;
            } else if (arg == "--test-faults") {
                options.testFaults = true;
            } else if (arg == "--log-level") {
                engine::LogLevel level;
                // The level has no value until ParseLevel succeeds, so it is used on that path
                // alone. SetLevel acts at once, ahead of the server's start.
                if (!engine::Log::ParseLevel(next(), level))
                    return Refuse(where + "--log-level takes info, warning or error");
                engine::Log::SetLevel(level);
            } else {
                // A setting from the file is named without the leading "--" that Arguments put
                // there, so the operator finds it as written.
                return Refuse("unknown " +
                              (where.empty() ? "option \"" + arg : "setting \"" + arg.substr(2)) +
                              "\"");
            }
        } catch (const std::exception&) {
            // Mostly the number conversions: they throw for text without digits and for values out
            // of range.
            return Refuse("bad value for " + where + arg);
        }
    }
    // Checked after the loop because either may come from the file or the command line. An empty
    // database name counts as none.
    if (!listenGiven || options.database.empty())
        return Refuse("--listen and --db are required");
    RaiseFileLimit();

    // The signals are taken by sigwait below, not by whichever thread they would hit.
    sigset_t signals;
    // The mask is inherited by threads started later, so the blocking has to come before the
    // server is built. A thread with these signals open would let SIGTERM end the process without
    // Stop.
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the client has closed raises SIGPIPE, which would end the process;
    // ignored, the write just fails with an error.
    std::signal(SIGPIPE, SIG_IGN);

    server::Server server(options);
    try {
        // A signal that arrives while the server starts stays pending, as it is blocked, and is
        // picked up by sigwait right afterwards.
        server.Start();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[Server] ") + e.what());
        return 1;
    }
    int received = 0;
    // The main thread sleeps here for as long as the server runs. The set holds two signals, so
    // whatever is not SIGTERM below is SIGINT.
    sigwait(&signals, &received);
    engine::Log::Info(std::string("[Server] ") + (received == SIGTERM ? "SIGTERM" : "SIGINT") +
                      " received, stopping");
    server.Stop();
    return 0;
}
