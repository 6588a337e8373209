#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace loadgen {

// In a target, stands for the number of the connection sending it (0, 1, ...): each connection
// then writes a node of its own, as distinct players would.
inline constexpr const char* kConnectionMark = "{c}";

struct LoadOptions {
    std::string host = "127.0.0.1";
    unsigned short port = 80;
    std::string method = "GET";
    std::string target = "/";
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    // X-Authorization values taken in turn, one per request (each its own player); empty: none.
    std::vector<std::string> authorizations;
    int connections = 100;
    int threads = 1;
    std::chrono::seconds duration{10};
    std::chrono::seconds warmup{1};
    // Requests per second offered over all connections; 0: each connection sends again as soon
    // as its answer is in (closed loop, the throughput ceiling).
    double rate = 0;
};

struct LoadResult {
    std::uint64_t requests = 0;  // answered within the measured time
    std::uint64_t failures = 0;  // answers outside 2xx, and broken connections
    double seconds = 0;
    double p50Ms = 0, p99Ms = 0, maxMs = 0;
    double RequestsPerSecond() const { return seconds > 0 ? requests / seconds : 0; }
};

// Each connection sends the request, waits for the whole answer and sends again, for the
// whole duration; latencies are recorded after the warm-up. With a rate, every connection sends
// on its own fixed schedule and a latency counts from the planned send time, so a slow answer
// is not hidden by the requests it delayed.
LoadResult RunLoad(const LoadOptions& options);

}  // namespace loadgen
