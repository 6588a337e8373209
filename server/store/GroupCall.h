#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace server::store {

// Calls of one kind to a database across the network, sent together: a caller arriving while
// the batches in flight are as many as allowed waits for the next batch, which then carries
// every call queued meanwhile in one statement. The database pays its cost per statement (a
// wake-up, a lock, a commit) once for the batch. As every call queued before its batch was
// sent, a read still sees every write answered before it was asked.
template <typename Key, typename Value>
class GroupCall {
  public:
    // Answers one value per key, in the order of the keys.
    using Run = std::function<std::vector<Value>(const std::vector<Key>& keys)>;
    GroupCall(std::size_t inFlight, Run run) : inFlight_(inFlight), run_(std::move(run)) {}

    // Throws what the run of its batch threw.
    Value Call(const Key& key) {
        Pending self;
        self.key = &key;
        std::unique_lock lock(mutex_);
        queue_.push_back(&self);
        while (!self.done) {
            if (running_ < inFlight_ && !queue_.empty())
                Lead(lock);
            else
                self.wake.wait(lock);
        }
        if (self.error)
            std::rethrow_exception(self.error);
        return std::move(*self.value);
    }

  private:
    struct Pending {
        const Key* key = nullptr;
        bool done = false;
        std::optional<Value> value;
        std::exception_ptr error;
        std::condition_variable wake;  // each caller its own: a batch wakes only its callers
    };

    // Runs everything queued, without the lock, and wakes the callers; then the first caller
    // queued meanwhile, which leads the next batch.
    void Lead(std::unique_lock<std::mutex>& lock) {
        ++running_;
        auto batch = std::move(queue_);
        queue_.clear();
        lock.unlock();
        std::vector<Key> keys;
        keys.reserve(batch.size());
        for (auto* p : batch)
            keys.push_back(*p->key);
        std::exception_ptr error;
        std::vector<Value> values;
        try {
            values = run_(keys);
            if (values.size() != keys.size())
                throw std::logic_error("a batch answered the wrong number of values");
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (error)
                batch[i]->error = error;
            else
                batch[i]->value = std::move(values[i]);
            batch[i]->done = true;
            batch[i]->wake.notify_one();
        }
        --running_;
        if (!queue_.empty())
            queue_.front()->wake.notify_one();
    }

    const std::size_t inFlight_;
    Run run_;
    std::mutex mutex_;
    std::vector<Pending*> queue_;
    std::size_t running_ = 0;
};

}  // namespace server::store
