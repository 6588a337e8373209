/*
 * Gives each store test an empty database of its own and runs the same test body on SQLite and on
 * PostgreSQL. SetUp stores the location of the new database in where_, and Open turns it into a
 * store, as often as a test wants. Stores must be closed before TearDown, which deletes the SQLite
 * directory.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "PgCluster.h"
#include "store/Store.h"

namespace servertest {

enum class StoreKind { Sqlite, Postgres };

// A store test runs on each store, each time on a fresh empty database.
class StoreTest : public ::testing::TestWithParam<StoreKind> {
  protected:
    void SetUp() override {
        if (GetParam() == StoreKind::Postgres) {
            try {
                where_ = PgCluster::Instance().NewDatabase();
            } catch (const std::exception& e) {
                // This ends SetUp alone, so derived fixtures have to check HasFatalFailure before
                // they call Open.
                GTEST_FAIL() << e.what();
            }
            // dir_ stays empty on this path, which tells TearDown that there is no directory to
            // remove.
            return;
        }
        // The random suffix keeps test processes that run side by side apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("checkers-store-test-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(dir_);
        where_ = (dir_ / "server.db").string();
    }
    void TearDown() override {
        if (!dir_.empty())
            std::filesystem::remove_all(dir_);
    }

    // The test's database, opened (again).
    std::unique_ptr<server::store::Store> Open(int connections = 2, std::string deviceKey = {}) {
        return server::store::OpenStore(where_, connections, std::move(deviceKey));
    }

    std::string where_;  // the SQLite file or the PostgreSQL URL

  private:
    std::filesystem::path dir_;
};

inline std::string StoreName(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::Sqlite ? "Sqlite" : "Postgres";
}

// Only PostgreSQL lets several servers share one database.
class SharedStoreTest : public StoreTest {};

}  // namespace servertest

#define CHECKERS_STORE_SUITE(Suite)                                                        \
    INSTANTIATE_TEST_SUITE_P(                                                              \
        Stores, Suite,                                                                     \
        ::testing::Values(servertest::StoreKind::Sqlite, servertest::StoreKind::Postgres), \
        servertest::StoreName)
