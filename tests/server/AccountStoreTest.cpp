// Accounts and identities in the server's store: a read right after a write shows the write,
// however recently the account was read before (the store keeps what it read).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "store/Store.h"

namespace servertest {
namespace {

using server::store::AccountKey;
using server::store::WriteResult;

// Runs account and identity writes against a real SQLite store in a temporary folder and reads
// each one back at once. The store keeps accounts it has read, so the tests read an account first,
// write to it and read it again; a kept copy that the write did not refresh would show the old
// value. Each test starts with its own database holding the accounts P1 and P2.
class AccountStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random suffix keeps test processes that run at the same time from sharing a
        // database.
        dir_ = std::filesystem::temp_directory_path() /
               ("checkers-account-test-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(dir_);
        store_ = server::store::OpenSqliteStore((dir_ / "server.db").string(), 2);
        for (const char* id : {"P1", "P2"}) {
            server::store::Account account;
            account.playFabId = id;
            account.entityId = std::string("E") + id;
            ASSERT_EQ(store_->CreateAccount(account), WriteResult::Ok);
        }
    }
    void TearDown() override {
        // The store goes first so that the database is closed before its folder is deleted. The
        // error_code overload keeps a failed removal from throwing.
        store_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    server::store::Account Read(const char* id) {
        auto account = store_->FindAccount(AccountKey::PlayFabId, id);
        EXPECT_TRUE(account);
        return account.value_or(server::store::Account{});
    }

    std::filesystem::path dir_;
    std::unique_ptr<server::store::Store> store_;
};

TEST_F(AccountStoreTest, EveryAccountWriteIsSeenByTheNextRead) {
    // Looks P3 up before it exists, so a remembered miss would make the read after CreateAccount
    // fail.
    EXPECT_FALSE(store_->FindAccount(AccountKey::PlayFabId, "P3"));
    server::store::Account fresh;
    fresh.playFabId = "P3";
    fresh.entityId = "E3";
    ASSERT_EQ(store_->CreateAccount(fresh), WriteResult::Ok);
    EXPECT_EQ(Read("P3").entityId, "E3");

    Read("P1");
    store_->SetLastLogin("P1", 42);
    EXPECT_EQ(Read("P1").lastLogin, 42);
    ASSERT_EQ(store_->SetDisplayName("P1", "Ann"), WriteResult::Ok);
    EXPECT_EQ(Read("P1").displayName, "Ann");
    ASSERT_EQ(store_->SetCredentials("P1", "ann", "ann@example.org", "h1"), WriteResult::Ok);
    EXPECT_EQ(Read("P1").email, "ann@example.org");
    store_->SetPasswordHash("P1", "h2");
    EXPECT_EQ(Read("P1").passwordHash, "h2");
    ASSERT_EQ(store_->LinkDevice("P1", "device", "model", "os", false), WriteResult::Ok);
    EXPECT_EQ(Read("P1").androidDeviceId, "device");
    store_->UnlinkDevice("P1");
    EXPECT_EQ(Read("P1").androidDeviceId, "");
}

TEST_F(AccountStoreTest, WhatAForcedLinkTakesIsGoneFromTheOtherAccount) {
    ASSERT_EQ(store_->LinkDevice("P1", "device", "", "", false), WriteResult::Ok);
    EXPECT_EQ(Read("P1").androidDeviceId, "device");
    // The forced link writes to two accounts at once: P2 gains the device and P1, read just
    // before, must lose it.
    ASSERT_EQ(store_->LinkDevice("P2", "device", "", "", true), WriteResult::Ok);
    EXPECT_EQ(Read("P1").androidDeviceId, "");
    EXPECT_EQ(Read("P2").androidDeviceId, "device");

    const server::store::Identity google{"Google", "issuer", "subject", "Ann"};
    // Reading the empty list first checks that an empty result is not kept past the link either.
    EXPECT_TRUE(store_->GetIdentities("P1").empty());
    ASSERT_EQ(store_->LinkIdentity("P1", google, false), WriteResult::Ok);
    ASSERT_EQ(store_->GetIdentities("P1").size(), 1u);
    EXPECT_TRUE(store_->GetIdentities("P2").empty());
    ASSERT_EQ(store_->LinkIdentity("P2", google, true), WriteResult::Ok);
    EXPECT_TRUE(store_->GetIdentities("P1").empty());
    EXPECT_EQ(store_->GetIdentities("P2").size(), 1u);
    store_->UnlinkIdentity("P2", "Google");
    EXPECT_TRUE(store_->GetIdentities("P2").empty());
}

}  // namespace
}  // namespace servertest
