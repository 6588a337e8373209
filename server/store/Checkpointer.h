#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "store/Sqlite.h"

namespace server::store::sqlite {

// Copies the write-ahead log back into the database on a thread of its own. SQLite would do it
// inside the commit that fills the log, so every thousandth commit (and every call waiting for
// it) would wait for hundreds of scattered page writes and a sync of the database. The log's
// durability is untouched: a commit is on disk once its log frames are.
class Checkpointer {
  public:
    explicit Checkpointer(const std::string& file);
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Hands the connection's checkpoints to this thread; the checkpointer must outlive it.
    void Adopt(Connection& c);

  private:
    static int Committed(void* self, sqlite3*, const char*, int pages);
    void Run();

    Connection connection_;
    std::mutex mutex_;
    std::condition_variable due_;
    int pages_ = 0;  // in the log after the last commit
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace server::store::sqlite
