/*
 * Hands work from other threads to the thread that calls Drain, through one queue guarded by a
 * mutex.
 */
#include "engine/Dispatcher.h"

#include <exception>
#include <string>

#include "engine/Log.h"

namespace engine {

Dispatcher& Dispatcher::Main() {
    static Dispatcher instance;
    return instance;
}

void Dispatcher::Post(Work work) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
}

std::size_t Dispatcher::Drain() {
    std::vector<Work> batch;
    {
        std::lock_guard lock(mutex_);
        // Taking the whole queue under the lock and running it outside lets work call Post without
        // deadlocking.
        batch.swap(queue_);
    }
    for (auto& work : batch) {
        try {
            work();
        } catch (const std::exception& ex) {
            Log::Error(std::string("Exception in dispatched work: ") + ex.what());
        }
    }
    return batch.size();
}

std::size_t Dispatcher::Pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace engine
