#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace server::store {

// Values read from the database, kept until this process writes them (it owns the file). A
// write since a read began may have made what was read stale: then the read keeps nothing.
template <typename Value>
class ReadCache {
  public:
    // The cached value, else what load reads.
    template <typename Load>
    Value Get(const std::string& key, Load load) {
        std::uint64_t epoch = 0;
        {
            std::shared_lock lock(mutex_);
            if (auto it = values_.find(key); it != values_.end())
                return it->second;
            epoch = epoch_;
        }
        Value value = load();
        std::unique_lock lock(mutex_);
        if (epoch == epoch_) {
            if (values_.size() >= kLimit)
                values_.clear();
            values_[key] = value;
        }
        return value;
    }

    // After the write is committed.
    void Forget(const std::string& key) {
        std::unique_lock lock(mutex_);
        ++epoch_;
        values_.erase(key);
    }
    void ForgetAll() {
        std::unique_lock lock(mutex_);
        ++epoch_;
        values_.clear();
    }

  private:
    static constexpr std::size_t kLimit = 200000;
    std::shared_mutex mutex_;
    std::unordered_map<std::string, Value> values_;
    std::uint64_t epoch_ = 0;  // counts writes
};

}  // namespace server::store
