#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

namespace server::http {

// Lets a bounded number of costly jobs (password hashes) run at once, with a bounded queue
// behind them; a caller beyond the queue, or one that waited too long, is turned away at once
// rather than tying up a worker.
class WorkGate {
  public:
    using Pass = std::shared_ptr<void>;

    WorkGate(std::size_t running, std::size_t waiting, std::chrono::milliseconds patience)
        : maxRunning_(running), maxWaiting_(waiting), patience_(patience) {}

    // Held while the job runs; none when the job may not run now.
    Pass Enter() {
        std::unique_lock lock(mutex_);
        if (running_ >= maxRunning_) {
            if (waiting_ >= maxWaiting_)
                return nullptr;
            ++waiting_;
            bool free = room_.wait_for(lock, patience_, [this] { return running_ < maxRunning_; });
            --waiting_;
            if (!free)
                return nullptr;
        }
        ++running_;
        return Pass(this, [](WorkGate* gate) { gate->Leave(); });
    }

    std::size_t Waiting() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

  private:
    void Leave() {
        {
            std::lock_guard lock(mutex_);
            --running_;
        }
        room_.notify_one();
    }

    std::size_t maxRunning_;
    std::size_t maxWaiting_;
    std::chrono::milliseconds patience_;
    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::size_t running_ = 0;
    std::size_t waiting_ = 0;
};

}  // namespace server::http
