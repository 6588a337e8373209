#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace servertest {

// The throw-away PostgreSQL cluster of a test binary: started in a temporary folder when the
// first test asks for a database and stopped after the last test (deploy/postgres.sh does the
// work). Each test takes a fresh database of its own.
class PgCluster : public ::testing::Environment {
  public:
    // The one the binary registered.
    static PgCluster& Instance();

    void TearDown() override;

    // A new empty database; its URL. Throws when the cluster cannot start, saying why.
    std::string NewDatabase();

  private:
    void Start();
    bool Running() const { return !url_.empty(); }

    bool started_ = false;
    std::filesystem::path dir_;
    std::string url_;  // of the cluster's "postgres" database
    std::string failure_;
    int databases_ = 0;
};

// The URL with the database name replaced.
std::string WithDatabase(const std::string& url, const std::string& name);

}  // namespace servertest
