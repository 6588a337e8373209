/*
 * Lets a client repeat a write under the same request id and get the first answer again. Run lets
 * one request per caller and id through at a time, looks for a kept reply, and otherwise runs the
 * write and keeps its answer. The fingerprint tells a true retry from an id used for something
 * else.
 */
#include "http/RequestReplay.h"

#include <cstdint>
#include <cstdio>

#include "http/Security.h"
#include "store/RequestClaim.h"

namespace server::http {

namespace {

bool ValidId(const std::string& id) {
    if (id.empty() || id.size() > RequestReplay::kMaxIdLength)
        return false;
    // Refuses spaces, control characters, DEL and every byte beyond ASCII.
    for (unsigned char c : id)
        if (c <= ' ' || c >= 0x7f)
            return false;
    return true;
}

// Answers kept for a retry: not an overload or an outage, which the retry may get past.
bool WorthKeeping(unsigned status) {
    return status < 500 && status != 429;
}

}  // namespace

// FNV-1a of what makes the request: stable across builds, as the kept rows outlive them.
std::string RequestReplay::Fingerprint(const Request& request) {
    std::uint64_t hash = 14695981039346656037ull;
    auto add = [&](const std::string& text) {
        for (unsigned char c : text) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
        // Without it "ab" followed by "c" would hash like "a" followed by "bc".
        hash ^= 0xff;  // separates the parts
        hash *= 1099511628211ull;
    };
    add(request.method);
    add(request.path);
    add(request.body);
    // 16 digits and the terminating zero.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

RequestReplay::Running::Running(RequestReplay& replay, Key key)
    : replay_(replay), key_(std::move(key)) {
    std::unique_lock lock(replay_.mutex_);
    // A second request with the same key waits here until the first has left.
    replay_.finished_.wait(lock, [&] { return !replay_.running_.contains(key_); });
    replay_.running_.insert(key_);
}

RequestReplay::Running::~Running() {
    {
        std::lock_guard lock(replay_.mutex_);
        replay_.running_.erase(key_);
    }
    // Waiters for different keys share this condition, so waking just one could pick a waiter
    // whose key is still running.
    replay_.finished_.notify_all();
}

Response RequestReplay::Run(const std::string& playFabId, const Request& request,
                            const std::function<Response()>& write, const Refusal& refuse) {
    auto id = request.Header("x-request-id");
    if (id.empty())
        return write();
    if (!ValidId(id))
        return refuse(400, "X-Request-Id must be 1 to 64 visible characters");
    // Taken before the lookup and held until Run returns, so a waiting retry finds the reply the
    // first one kept.
    Running running(*this, {playFabId, id});
    store::RequestKey key{playFabId, id, Fingerprint(request)};
    if (auto kept = store_.FindReply(playFabId, id))
        return Replay(*kept, key.fingerprint, refuse);
    Response response;
    bool recorded = false;
    {
        store::RequestClaim claim(key, Now());
        response = write();
        recorded = claim.Recorded();
    }
    // A recorded write keeps its answer whatever the status; otherwise a 429 or 5xx is left out so
    // that a retry runs the write again.
    if (recorded || WorthKeeping(response.status)) {
        store_.KeepReply(key, response.status, response.body, Now());
        return response;
    }
    // Another instance sharing the store ran the same request meanwhile and this write failed
    // on its recorded id: answer as that one did.
    if (auto kept = store_.FindReply(playFabId, id))
        return Replay(*kept, key.fingerprint, refuse);
    return response;
}

Response RequestReplay::Replay(const store::KeptReply& kept, const std::string& fingerprint,
                               const Refusal& refuse) const {
    if (kept.fingerprint != fingerprint)
        return refuse(400, "This X-Request-Id was used for another request");
    // The id is on record without an answer, so the write is not run again and the client learns
    // that only the answer is missing.
    if (!kept.status) {
        auto response = refuse(409, "This request was applied already; its answer was lost");
        response.headers.emplace_back("X-Request-Replayed", "answer-lost");
        return response;
    }
    auto response = Response::Json(*kept.status, kept.body);
    response.headers.emplace_back("X-Request-Replayed", "true");
    return response;
}

}  // namespace server::http
