#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace server::store {

// The database connections a store's calls share: each call borrows one for its length and
// waits while all are out.
template <typename Connection>
class ConnectionPool {
  public:
    void Add(std::unique_ptr<Connection> connection) {
        std::lock_guard lock(mutex_);
        free_.push_back(connection.get());
        all_.push_back(std::move(connection));
    }

    // A connection borrowed until the end of the scope.
    class Lease {
      public:
        explicit Lease(ConnectionPool& pool) : pool_(pool) {
            std::unique_lock lock(pool_.mutex_);
            pool_.available_.wait(lock, [&] { return !pool_.free_.empty(); });
            c_ = pool_.free_.back();
            pool_.free_.pop_back();
        }
        ~Lease() {
            {
                std::lock_guard lock(pool_.mutex_);
                pool_.free_.push_back(c_);
            }
            pool_.available_.notify_one();
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection* operator->() { return c_; }
        Connection& operator*() { return *c_; }

      private:
        ConnectionPool& pool_;
        Connection* c_;
    };

  private:
    std::vector<std::unique_ptr<Connection>> all_;
    std::vector<Connection*> free_;
    std::mutex mutex_;
    std::condition_variable available_;
};

}  // namespace server::store
