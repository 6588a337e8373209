#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "store/RequestClaim.h"

namespace server::store {

// Writes that each must be on disk before their call returns, committed together: a caller
// arriving while a commit runs waits for the next one, which then carries every write queued
// meanwhile. One sync serves the whole batch, so the rate of writes is no longer bounded by the
// disk's sync time.
template <typename Write>
class GroupCommit {
  public:
    using Commit = std::function<void(const std::vector<const Write*>& batch)>;
    explicit GroupCommit(Commit commit) : commit_(std::move(commit)) {}

    // Returns once the write is committed; throws what the commit of its batch threw.
    void Save(const Write& write) {
        Pending self{&write, false, nullptr, RequestClaim::Pending()};
        std::unique_lock lock(mutex_);
        queue_.push_back(&self);
        while (!self.done) {
            if (committing_) {
                changed_.wait(lock);
                continue;
            }
            committing_ = true;
            auto batch = std::move(queue_);
            queue_.clear();
            lock.unlock();
            std::exception_ptr error = Run(batch);
            lock.lock();
            for (auto* p : batch) {
                p->done = true;
                p->error = error;
            }
            committing_ = false;
            changed_.notify_all();
        }
        if (self.error)
            std::rethrow_exception(self.error);
    }

  private:
    struct Pending {
        const Write* write;
        bool done = false;
        std::exception_ptr error;
        RequestClaim* claim;  // the caller's request, recorded with its write
    };

    std::exception_ptr Run(const std::vector<Pending*>& batch) {
        std::vector<const Write*> writes;
        std::vector<RequestClaim*> claims;
        for (auto* p : batch) {
            writes.push_back(p->write);
            claims.push_back(p->claim);
        }
        RequestClaim::Carry carry(std::move(claims));
        try {
            commit_(writes);
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

    Commit commit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Pending*> queue_;
    bool committing_ = false;
};

}  // namespace server::store
