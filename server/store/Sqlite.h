#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "store/RequestClaim.h"

// The SQLite plumbing of the store: a connection with its cache of prepared statements, the
// borrowed statement and the transaction scope.
namespace server::store::sqlite {

class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A prepared statement borrowed from a connection's cache; reset and unbound when it goes out
// of scope so the next user starts clean.
class Statement {
  public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~Statement() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::string_view text) {
        Check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    // Empty text is stored as NULL, so unique columns allow any number of accounts without it.
    Statement& BindOrNull(int index, std::string_view text) {
        if (text.empty()) {
            Check(sqlite3_bind_null(stmt_, index));
            return *this;
        }
        return Bind(index, text);
    }
    Statement& Bind(int index, std::int64_t value) {
        Check(sqlite3_bind_int64(stmt_, index, value));
        return *this;
    }
    // True while a row is available.
    bool Step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        if (rc == SQLITE_CONSTRAINT)
            throw ConstraintError();
        throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db_));
    }
    void Run() {
        while (Step()) {
        }
    }
    std::string Text(int column) const {
        auto p = sqlite3_column_text(stmt_, column);
        return p ? std::string(reinterpret_cast<const char*>(p),
                               static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string();
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

    struct ConstraintError {};

  private:
    void Check(int rc) {
        if (rc != SQLITE_OK)
            throw StoreError(std::string("sqlite bind: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

class Connection {
  public:
    explicit Connection(const std::string& file) {
        if (sqlite3_open_v2(file.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StoreError("cannot open database " + file + ": " + message);
        }
        // Writers of this process queue for the file's lock; short naps keep that queue moving
        // where the usual busy timeout would sleep whole milliseconds.
        sqlite3_busy_handler(db_, &Connection::Busy, nullptr);
        Exec("PRAGMA journal_mode=WAL");
        // Every acknowledged write is on disk before the reply leaves.
        Exec("PRAGMA synchronous=FULL");
        Exec("PRAGMA foreign_keys=ON");
    }
    ~Connection() {
        for (auto& [sql, stmt] : cache_)
            sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Only fixed statement texts of this file come here; values are always bound.
    Statement Prepare(const char* sql) {
        auto it = cache_.find(sql);
        if (it == cache_.end()) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
                SQLITE_OK)
                throw StoreError(std::string("sqlite prepare: ") + sqlite3_errmsg(db_));
            it = cache_.emplace(sql, stmt).first;
        }
        return Statement(db_, it->second);
    }
    void Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "unknown";
            sqlite3_free(error);
            throw StoreError(std::string("sqlite: ") + message);
        }
    }
    sqlite3* Handle() const { return db_; }

    // Waits 50 µs per try, up to about five seconds in all.
    static int Busy(void*, int tries) {
        if (tries >= 100000)
            return 0;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        return 1;
    }

  private:
    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> cache_;
};

// Commits at the end of the scope unless an exception leaves it first. The commit records the
// client's request id running on this thread (see RequestClaim) with the write.
class Transaction {
  public:
    explicit Transaction(Connection& c) : c_(c) { c_.Prepare("BEGIN IMMEDIATE").Run(); }
    ~Transaction() {
        if (!done_)
            c_.Prepare("ROLLBACK").Run();
    }
    void Commit() {
        auto claims = RequestClaim::AllPending();
        for (auto* claim : claims)
            c_.Prepare(
                  "INSERT INTO request_replies (playfab_id, request_id, fingerprint, created) "
                  "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (playfab_id, request_id) DO NOTHING")
                .Bind(1, claim->Key().playFabId)
                .Bind(2, claim->Key().requestId)
                .Bind(3, claim->Key().fingerprint)
                .Bind(4, claim->Time())
                .Run();
        c_.Prepare("COMMIT").Run();
        done_ = true;
        for (auto* claim : claims)
            claim->MarkRecorded();
    }

  private:
    Connection& c_;
    bool done_ = false;
};

}  // namespace server::store::sqlite
