#include "store/Checkpointer.h"

namespace server::store::sqlite {
namespace {

// A log of about 32 MB (SQLite's own threshold is 4 MB): the same hot pages (the rank buckets,
// busy players) are copied once for many commits.
constexpr int kCheckpointPages = 8000;
// Commits that never pause keep a passive checkpoint from ever finishing, and the log would
// grow without end; past this the checkpoint waits for the writers and starts the log afresh.
constexpr int kRestartPages = 16 * kCheckpointPages;

}  // namespace

Checkpointer::Checkpointer(const std::string& file)
    : connection_(file), thread_([this] { Run(); }) {}

Checkpointer::~Checkpointer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    due_.notify_one();
    thread_.join();
}

void Checkpointer::Adopt(Connection& c) {
    c.Exec("PRAGMA wal_autocheckpoint=0");
    sqlite3_wal_hook(c.Handle(), &Checkpointer::Committed, this);
}

int Checkpointer::Committed(void* self, sqlite3*, const char*, int pages) {
    auto& c = *static_cast<Checkpointer*>(self);
    {
        std::lock_guard lock(c.mutex_);
        c.pages_ = pages;
    }
    if (pages >= kCheckpointPages)
        c.due_.notify_one();
    return SQLITE_OK;
}

void Checkpointer::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        due_.wait(lock, [this] { return stopping_ || pages_ >= kCheckpointPages; });
        if (stopping_)
            return;
        const int mode =
            pages_ >= kRestartPages ? SQLITE_CHECKPOINT_RESTART : SQLITE_CHECKPOINT_PASSIVE;
        pages_ = 0;
        lock.unlock();
        // A failed checkpoint (busy, full disk) is tried again after the next commits.
        sqlite3_wal_checkpoint_v2(connection_.Handle(), nullptr, mode, nullptr, nullptr);
        lock.lock();
    }
}

}  // namespace server::store::sqlite
