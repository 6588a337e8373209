#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace server::store::sqlite {

// Syncs the write-ahead log on a thread of its own for commits made without a sync of their
// own: the next commit runs while the disk works, and one sync covers every commit made before
// it. Each commit's callback runs, in commit order, once a sync that began after it finished.
class WalSync {
  public:
    using Durable = std::function<void(bool synced)>;

    explicit WalSync(std::string file) : wal_(std::move(file) + "-wal") {}
    ~WalSync() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        due_.notify_one();
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    WalSync(const WalSync&) = delete;
    WalSync& operator=(const WalSync&) = delete;

    // After a commit: durable runs once the log is on disk.
    void After(Durable durable) {
        {
            std::lock_guard lock(mutex_);
            if (!thread_.joinable())
                thread_ = std::thread([this] { Run(); });
            waiting_.push_back(std::move(durable));
        }
        due_.notify_one();
    }

  private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            due_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (waiting_.empty())
                return;
            auto batch = std::exchange(waiting_, {});
            lock.unlock();
            const bool synced = Sync();
            for (auto& durable : batch)
                durable(synced);
            lock.lock();
        }
    }

    // The log file stays while the store has it open; a checkpoint only empties it.
    bool Sync() {
        if (fd_ < 0)
            fd_ = ::open(wal_.c_str(), O_RDWR | O_CLOEXEC);
        return fd_ >= 0 && ::fdatasync(fd_) == 0;
    }

    std::string wal_;
    int fd_ = -1;  // used by the thread alone
    std::mutex mutex_;
    std::condition_variable due_;
    std::vector<Durable> waiting_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace server::store::sqlite
