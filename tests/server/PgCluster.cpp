/*
 * Starts a PostgreSQL cluster through a script on the first request for a database and creates
 * numbered databases in it with libpq. The instance is registered as a gtest environment, so gtest
 * owns it and calls TearDown after the tests. An empty url_ means that no cluster is running;
 * started_ is set before the attempt, so a failed start is not retried and each later request
 * throws the same failure_.
 */
#include "PgCluster.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>

namespace servertest {

namespace {

PgCluster* registered = nullptr;

// Runs the command; its standard output, and whether it succeeded.
bool RunCommand(const std::string& command, std::string& out) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return false;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe.get()))
        out += buffer.data();
    // release() takes the pipe from the pointer, so it is closed once and its exit status can be
    // read.
    return pclose(pipe.release()) == 0;
}

}  // namespace

PgCluster& PgCluster::Instance() {
    if (!registered)
        registered = static_cast<PgCluster*>(::testing::AddGlobalTestEnvironment(new PgCluster));
    return *registered;
}

// Registered before main, so that the binary's end stops the cluster.
const PgCluster& kRegistered = PgCluster::Instance();

void PgCluster::Start() {
    started_ = true;
    char pattern[] = "/tmp/checkers-pg-XXXXXX";
    if (!mkdtemp(pattern)) {
        failure_ = "cannot create a temporary folder";
        return;
    }
    dir_ = pattern;
    std::string out;
    // Durability is not under test here; skipping the syncs keeps the suite quick.
    if (!RunCommand("PGOPTIONS_EXTRA='-c fsync=off' '" CHECKERS_PG_SCRIPT "' start '" +
                        dir_.string() + "' 2>&1",
                    out)) {
        failure_ = "the throw-away PostgreSQL did not start: " + out;
        return;
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    // The address is the last line of the output. With a single line rfind finds nothing, and npos
    // + 1 wraps to 0, which takes the whole text.
    url_ = out.substr(out.rfind('\n') + 1);
}

void PgCluster::TearDown() {
    if (dir_.empty())
        return;
    std::string out;
    if (Running())
        RunCommand("'" CHECKERS_PG_SCRIPT "' stop '" + dir_.string() + "' 2>&1", out);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string PgCluster::NewDatabase() {
    if (!started_)
        Start();
    if (!Running())
        throw std::runtime_error(failure_);
    const std::string name = "test" + std::to_string(++databases_);
    PGconn* conn = PQconnectdb(url_.c_str());
    PGresult* r = PQexec(conn, ("CREATE DATABASE " + name).c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    std::string error = ok ? "" : PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
    if (!ok)
        throw std::runtime_error("cannot create a database: " + error);
    return WithDatabase(url_, name);
}

std::string WithDatabase(const std::string& url, const std::string& name) {
    auto slash = url.find('/', url.find("://") + 3);
    auto query = url.find('?', slash);
    return url.substr(0, slash + 1) + name + url.substr(query);
}

}  // namespace servertest
