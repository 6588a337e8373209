#include "store/Pg.h"

#include "store/RequestClaim.h"

#include <cstring>
#include <vector>

namespace server::store::pg {
namespace {

std::string Message(PGconn* conn) {
    std::string m = conn ? PQerrorMessage(conn) : "out of memory";
    while (!m.empty() && (m.back() == '\n' || m.back() == ' '))
        m.pop_back();
    return m;
}

std::vector<const char*> Texts(std::span<const Value> params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (auto& p : params)
        values.push_back(p.text ? p.text->c_str() : nullptr);
    return values;
}

// Throws for a failed result, UniqueViolation for a broken unique index.
Result Checked(PGconn* conn, PGresult* raw) {
    Result r(raw);
    auto status = PQresultStatus(raw);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return r;
    const char* state = raw ? PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
    std::string text = "postgresql: " + Message(conn);
    if (state && std::strcmp(state, "23505") == 0)
        throw UniqueViolation(text);
    throw StoreError(text);
}

}  // namespace

// The store's statements are all look-ups by key, which a generic plan serves as well as one
// made for the values. Left to choose, PostgreSQL plans the tree's writes again on every call
// (their arrays make the generic plan look dearer), which took a fifth of its time. A setting
// in the URL's own options replaces this one.
Connection::Connection(const std::string& url) {
    const char* keys[] = {"options", "dbname", nullptr};
    const char* values[] = {"-c plan_cache_mode=force_generic_plan", url.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (PQstatus(conn_) != CONNECTION_OK) {
        std::string message = Message(conn_);
        PQfinish(conn_);
        throw StoreError("cannot connect to the database: " + message);
    }
    // Notices (such as "relation already exists, skipping") are not the server's log.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
}

Connection::~Connection() {
    PQfinish(conn_);
}

void Connection::Revive() {
    if (PQstatus(conn_) == CONNECTION_OK)
        return;
    PQreset(conn_);
    prepared_.clear();
    if (PQstatus(conn_) != CONNECTION_OK)
        throw StoreError("lost the database: " + Message(conn_));
}

const std::string& Connection::Prepared(const char* sql) {
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
        std::string name = "s" + std::to_string(prepared_.size());
        Checked(conn_, PQprepare(conn_, name.c_str(), sql, 0, nullptr));
        it = prepared_.emplace(sql, std::move(name)).first;
    }
    return it->second;
}

Result Connection::Run(const char* sql, std::span<const Value> params) {
    const auto& name = Prepared(sql);
    auto values = Texts(params);
    return Checked(conn_, PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()),
                                         values.data(), nullptr, nullptr, 0));
}

// In pipeline mode the statements up to a sync form one transaction; every result is taken,
// even after a failure (the rest of that transaction then answer "aborted"), before the mode is
// left.
std::vector<std::string> Connection::RunBatches(const std::vector<Batch>& batches) {
    std::vector<const std::string*> names;
    for (auto& batch : batches)
        names.push_back(&Prepared(batch.sql));
    if (!PQenterPipelineMode(conn_))
        throw StoreError("postgresql: " + Message(conn_));
    bool sent = true;
    for (std::size_t b = 0; b < batches.size(); ++b) {
        for (auto& params : batches[b].calls) {
            auto values = Texts(params);
            sent = sent &&
                   PQsendQueryPrepared(conn_, names[b]->c_str(), static_cast<int>(values.size()),
                                       values.data(), nullptr, nullptr, 0);
        }
        sent = sent && PQpipelineSync(conn_);
    }
    std::vector<std::string> failures(batches.size());
    for (std::size_t b = 0; sent && b < batches.size(); ++b) {
        for (std::size_t i = 0; i < batches[b].calls.size(); ++i) {
            PGresult* r = PQgetResult(conn_);
            auto status = PQresultStatus(r);
            if (!r || PQstatus(conn_) != CONNECTION_OK)
                sent = false;
            else if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && failures[b].empty())
                failures[b] = "postgresql: " + Message(conn_);
            PQclear(r);
            while (PGresult* rest = PQgetResult(conn_))
                PQclear(rest);
        }
        PQclear(PQgetResult(conn_));  // the sync's
    }
    std::string lost = sent ? "" : Message(conn_);
    // Whatever is left after a failure to send is taken, so the connection is usable again.
    for (int i = 0; i < 4 && !PQexitPipelineMode(conn_); ++i)
        PQclear(PQgetResult(conn_));
    if (!sent)
        throw StoreError("postgresql: " + lost);
    return failures;
}

void Connection::Exec(const std::string& sql) {
    Checked(conn_, PQexec(conn_, sql.c_str()));
}

void Transaction::Commit() {
    auto claims = RequestClaim::AllPending();
    for (auto* claim : claims)
        c_.Run(
            "INSERT INTO request_replies (playfab_id, request_id, fingerprint, created) "
            "VALUES ($1, $2, $3, $4)",
            {claim->Key().playFabId, claim->Key().requestId, claim->Key().fingerprint,
             claim->Time()});
    c_.Exec("COMMIT");
    done_ = true;
    for (auto* claim : claims)
        claim->MarkRecorded();
}

Transaction::~Transaction() {
    if (done_)
        return;
    try {
        c_.Exec("ROLLBACK");
    } catch (const StoreError&) {
        // A connection lost mid-transaction has rolled back on its own.
    }
}

}  // namespace server::store::pg

namespace server::store {

bool IsPostgresUrl(const std::string& database) {
    return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

}  // namespace server::store
