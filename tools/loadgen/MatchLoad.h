#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace loadgen {

// Simulated pairs of players, each as the game plays online: a device login, a ticket polled
// until matched, the prepare, the shared data polled at the game's rates, and a legal turn a few
// seconds after the opponent's. A match that ends is followed by a new ticket.
struct MatchLoadOptions {
    std::string host = "127.0.0.1";
    unsigned short port = 80;
    int matches = 100;  // matches wanted at once: twice as many players
    int threads = 2;
    std::chrono::seconds ramp{30};      // the players start spread over this
    std::chrono::seconds duration{60};  // measured after the ramp
    double pollSeconds = 3.6;           // the shared data while the match runs
    double thinkSeconds = 4;            // before a player sends his turn
    // Players that take turns on one keep-alive connection, where the process may hold fewer
    // descriptors than there are players. Latencies count from the actual send.
    int playersPerConnection = 1;
};

struct Percentiles {
    std::uint64_t count = 0;
    double p50Ms = 0, p99Ms = 0, maxMs = 0;
};

struct MatchLoadResult {
    Percentiles actions;         // MatchAction, from sending to the answer
    Percentiles polls;           // GetSharedGroupData
    std::uint64_t refused = 0;   // turns the server refused: the boards disagreed
    std::uint64_t failures = 0;  // answers outside 2xx and broken connections
    std::uint64_t matchesEnded = 0;
    int runningMin = 0, runningMax = 0;  // matches running, sampled each second
    double runningMean = 0;
};

MatchLoadResult RunMatchLoad(const MatchLoadOptions& options);

}  // namespace loadgen
