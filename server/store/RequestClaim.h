#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "store/Store.h"

namespace server::store {

// The client's write running on this thread. The first write transaction the request commits
// records its id with the write, so a retry finds the write applied even when the server
// stopped before it kept the answer. Scopes nest; the innermost is the current one. A thread
// that commits other callers' writes in one batch with its own carries their claims along.
class RequestClaim {
  public:
    RequestClaim(RequestKey key, UnixTime now) : key_(std::move(key)), now_(now) {
        Current() = this;
    }
    ~RequestClaim() { Current() = previous_; }
    RequestClaim(const RequestClaim&) = delete;
    RequestClaim& operator=(const RequestClaim&) = delete;

    // The claim of this thread's own request while it is not recorded yet.
    static RequestClaim* Pending() {
        auto* claim = Current();
        return claim && !claim->recorded_ ? claim : nullptr;
    }

    // While it lives, the claims of the batch this thread commits (their owners wait for it).
    class Carry {
      public:
        explicit Carry(std::vector<RequestClaim*> claims)
            : previous_(std::exchange(Carried(), std::move(claims))) {}
        ~Carry() { Carried() = std::move(previous_); }
        Carry(const Carry&) = delete;
        Carry& operator=(const Carry&) = delete;

      private:
        std::vector<RequestClaim*> previous_;
    };

    // Every claim a transaction committing on this thread must record.
    static std::vector<RequestClaim*> AllPending() {
        std::vector<RequestClaim*> all;
        if (auto* own = Pending())
            all.push_back(own);
        for (auto* claim : Carried())
            if (claim && !claim->recorded_ && std::find(all.begin(), all.end(), claim) == all.end())
                all.push_back(claim);
        return all;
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
    static std::vector<RequestClaim*>& Carried() {
        thread_local std::vector<RequestClaim*> carried;
        return carried;
    }

    RequestKey key_;
    UnixTime now_;
    RequestClaim* previous_ = Current();
    bool recorded_ = false;
};

}  // namespace server::store
