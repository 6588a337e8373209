#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <unordered_set>

namespace server::progress {

// One holder per key at a time, and no waiting for other keys: a call that waits for its commit
// while holding its key keeps only that key's next call waiting (a fixed set of striped locks
// would hold up every key of its stripe for a whole commit).
class KeyLocks {
  public:
    class Hold {
      public:
        Hold(KeyLocks& locks, std::string key) : locks_(locks), key_(std::move(key)) {
            std::unique_lock lock(locks_.mutex_);
            locks_.freed_.wait(lock, [&] { return locks_.held_.insert(key_).second; });
        }
        ~Hold() {
            {
                std::lock_guard lock(locks_.mutex_);
                locks_.held_.erase(key_);
            }
            locks_.freed_.notify_all();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        KeyLocks& locks_;
        std::string key_;
    };

  private:
    std::mutex mutex_;
    std::condition_variable freed_;
    std::unordered_set<std::string> held_;
};

}  // namespace server::progress
