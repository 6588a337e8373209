#pragma once

#include "store/Store.h"

namespace server::store {

// The client's write running on this thread. The first write transaction the request commits
// records its id with the write, so a retry finds the write applied even when the server
// stopped before it kept the answer. Scopes nest; the innermost is the current one.
class RequestClaim {
  public:
    RequestClaim(RequestKey key, UnixTime now) : key_(std::move(key)), now_(now) {
        Current() = this;
    }
    ~RequestClaim() { Current() = previous_; }
    RequestClaim(const RequestClaim&) = delete;
    RequestClaim& operator=(const RequestClaim&) = delete;

    // The claim a transaction committing on this thread must record; none when there is none
    // or it is recorded already.
    static RequestClaim* Pending() {
        auto* claim = Current();
        return claim && !claim->recorded_ ? claim : nullptr;
    }
    void MarkRecorded() { recorded_ = true; }
    bool Recorded() const { return recorded_; }
    const RequestKey& Key() const { return key_; }
    UnixTime Time() const { return now_; }

  private:
    static RequestClaim*& Current() {
        thread_local RequestClaim* current = nullptr;
        return current;
    }

    RequestKey key_;
    UnixTime now_;
    RequestClaim* previous_ = Current();
    bool recorded_ = false;
};

}  // namespace server::store
