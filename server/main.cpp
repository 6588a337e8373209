// checkers-server: the game backend on its own.
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>

#include "Server.h"
#include "db/Versions.h"
#include "engine/Log.h"
#include "store/Store.h"

namespace {

void Usage() {
    std::cerr
        << "usage: checkers-server --listen ADDR:PORT --db FILE [--assets DIR] "
           "[--data-dir DIR] [--threads N] [--rate-limit N] [--max-body BYTES] "
           "[--title-id ID] [--turn-seconds S] [--turn-grace S] [--test-faults] "
           "[--log-level info|warning|error]\n"
           "       checkers-server versions --db FILE --multiplayer X.Y.Z --available X.Y.Z\n";
}

// Thousands of keep-alive clients need more descriptors than the usual default.
void RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

bool SplitAddress(const std::string& text, std::string& address, unsigned short& port) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    address = text.substr(0, colon);
    if (address.size() > 1 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    try {
        size_t used = 0;
        unsigned long value = std::stoul(text.substr(colon + 1), &used);
        if (used != text.size() - colon - 1 || value > 65535)
            return false;
        port = static_cast<unsigned short>(value);
    } catch (const std::exception&) {
        return false;
    }
    return !address.empty();
}

// A number of seconds of at least 0; throws for anything else.
double PositiveSeconds(const std::string& text) {
    size_t used = 0;
    double value = std::stod(text, &used);
    if (used != text.size() || !(value >= 0) || value > 86400)
        throw std::invalid_argument("seconds");
    return value;
}

// `checkers-server versions --db FILE --multiplayer X.Y.Z --available X.Y.Z`: the operator's way
// to set "meta/versions"; a running server on the same file passes the change on.
int SetVersions(int argc, char** argv) {
    std::map<std::string, std::string> values;
    for (int i = 2; i < argc; i += 2) {
        std::string flag = argv[i];
        if ((flag != "--db" && flag != "--multiplayer" && flag != "--available") || i + 1 >= argc ||
            values.count(flag)) {
            Usage();
            return 2;
        }
        values[flag] = argv[i + 1];
    }
    if (values.size() != 3) {
        Usage();
        return 2;
    }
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
        std::cerr << "checkers-server: cannot write the versions: " << e.what() << "\n";
        return 1;
    }
    std::cout << "meta/versions: multiplayer " << values["--multiplayer"] << ", available "
              << values["--available"] << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "versions")
        return SetVersions(argc, argv);
    server::ServerOptions options;
    bool listenGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        try {
            if (arg == "--listen") {
                if (!SplitAddress(next(), options.address, options.port)) {
                    std::cerr << "checkers-server: --listen takes ADDR:PORT\n";
                    return 2;
                }
                listenGiven = true;
            } else if (arg == "--db") {
                options.database = next();
            } else if (arg == "--assets") {
                options.assets = next();
            } else if (arg == "--data-dir") {
                options.dataDir = next();
            } else if (arg == "--threads") {
                options.threads = std::stoi(next());
            } else if (arg == "--rate-limit") {
                options.callsPerSecond = std::stod(next());
            } else if (arg == "--max-body") {
                options.maxBody = std::stoul(next());
            } else if (arg == "--title-id") {
                options.titleId = next();
            } else if (arg == "--turn-seconds") {
                options.turnSeconds = PositiveSeconds(next());
            } else if (arg == "--turn-grace") {
                options.turnGraceSeconds = PositiveSeconds(next());
            } else if (arg == "--test-faults") {
                options.testFaults = true;
            } else if (arg == "--log-level") {
                engine::LogLevel level;
                if (!engine::Log::ParseLevel(next(), level)) {
                    Usage();
                    return 2;
                }
                engine::Log::SetLevel(level);
            } else {
                Usage();
                return 2;
            }
        } catch (const std::exception&) {
            std::cerr << "checkers-server: bad value for " << arg << "\n";
            return 2;
        }
    }
    if (!listenGiven || options.database.empty()) {
        Usage();
        return 2;
    }
    RaiseFileLimit();

    // The signals are taken by sigwait below, not by whichever thread they would hit.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    server::Server server(options);
    try {
        server.Start();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[Server] ") + e.what());
        return 1;
    }
    int received = 0;
    sigwait(&signals, &received);
    engine::Log::Info(std::string("[Server] ") + (received == SIGTERM ? "SIGTERM" : "SIGINT") +
                      " received, stopping");
    server.Stop();
    return 0;
}
