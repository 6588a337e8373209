#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The PostgreSQL plumbing of the store: a connection with its prepared statements, the result
// of one statement and the transaction scope. Values always travel as bound parameters.
namespace server::store::pg {

class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A write refused by a unique index (SQLSTATE 23505).
class UniqueViolation : public StoreError {
  public:
    using StoreError::StoreError;
};

// One bound parameter: text, a number sent as its text, or NULL.
struct Value {
    std::optional<std::string> text;
    Value(std::string_view s) : text(std::string(s)) {}
    Value(const std::string& s) : text(s) {}
    Value(const char* s) : text(std::string(s)) {}
    Value(std::int64_t n) : text(std::to_string(n)) {}
    Value(int n) : text(std::to_string(n)) {}
    Value(std::nullopt_t) {}
};

// Empty text is stored as NULL, so unique columns allow any number of rows without it.
inline Value OrNull(std::string_view s) {
    return s.empty() ? Value(std::nullopt) : Value(s);
}

class Result {
  public:
    explicit Result(PGresult* r) : r_(r, &PQclear) {}
    int Rows() const { return PQntuples(r_.get()); }
    bool Empty() const { return Rows() == 0; }
    std::string Text(int row, int column) const {
        return std::string(PQgetvalue(r_.get(), row, column),
                           static_cast<size_t>(PQgetlength(r_.get(), row, column)));
    }
    std::int64_t Int(int row, int column) const {
        return IsNull(row, column) ? 0 : std::stoll(PQgetvalue(r_.get(), row, column));
    }
    bool IsNull(int row, int column) const { return PQgetisnull(r_.get(), row, column) != 0; }
    // Rows an INSERT, UPDATE or DELETE touched.
    std::int64_t Affected() const {
        const char* n = PQcmdTuples(r_.get());
        return *n ? std::stoll(n) : 0;
    }

  private:
    std::unique_ptr<PGresult, decltype(&PQclear)> r_;
};

class Connection {
  public:
    explicit Connection(const std::string& url);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs a fixed statement text of the store, prepared on first use on this connection.
    Result Run(const char* sql, std::span<const Value> params);
    Result Run(const char* sql, std::initializer_list<Value> params = {}) {
        return Run(sql, std::span<const Value>(params.begin(), params.size()));
    }
    // One statement run with each list of parameters, in one transaction.
    struct Batch {
        const char* sql;
        std::vector<std::vector<Value>> calls;
    };
    // Sends all batches at once: one round trip. Each runs as a transaction of its own, in
    // order, which a failure of any of its statements rolls back (the later ones still run).
    // Answers each batch's failure (empty: committed); throws when the connection failed, as
    // then what committed is not known.
    std::vector<std::string> RunBatches(const std::vector<Batch>& batches);
    // Runs statements without parameters (migrations, BEGIN, LISTEN).
    void Exec(const std::string& sql);
    PGconn* Handle() const { return conn_; }
    // Connects again when the server dropped the connection; prepared statements are gone then.
    void Revive();

  private:
    // The name of the statement, prepared on this connection.
    const std::string& Prepared(const char* sql);

    PGconn* conn_ = nullptr;
    std::unordered_map<const char*, std::string> prepared_;  // statement text to its name
};

// Commits at the end of the scope unless an exception leaves it first. The commit records the
// client's request id running on this thread (see RequestClaim) with the write; the same id
// running on another instance at once fails on the key and rolls back, so it applies once.
class Transaction {
  public:
    explicit Transaction(Connection& c) : c_(c) { c_.Exec("BEGIN"); }
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

  private:
    Connection& c_;
    bool done_ = false;
};

}  // namespace server::store::pg
