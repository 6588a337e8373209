// Session tickets in the server's store: each one is honoured until its expiry and not after,
// however recently the server has looked it up.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "StoreFixture.h"
#include "store/Store.h"

namespace servertest {
namespace {

using server::store::UnixTime;

// Opens a store holding one account and one session for each test. The session can be found by
// either of two hashes, one for the ticket and one for the entity token.
class SessionStoreTest : public StoreTest {
  protected:
    static constexpr UnixTime kExpires = 1'000'000;
    // Expiry can be moved by an extension; this later time is the limit that no extension passes.
    static constexpr UnixTime kEnds = kExpires + 10'000;

    void SetUp() override {
        StoreTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before the store is opened.
        if (HasFatalFailure())
            return;
        store_ = Open();
        server::store::Account account;
        account.playFabId = "P1";
        account.entityId = "E1";
        ASSERT_EQ(store_->CreateAccount(account), server::store::WriteResult::Ok);
        store_->CreateSession({"ticket-hash", "entity-hash", "P1", kExpires, kEnds});
    }
    void TearDown() override {
        store_.reset();
        StoreTest::TearDown();
    }

    std::unique_ptr<server::store::Store> store_;
};

// The first look-up, one second before expiry, gives the store a chance to remember the session.
// The bound is exclusive: 999,999 is accepted and 1,000,000 is refused.
TEST_P(SessionStoreTest, ExpiredTicketIsRefusedEvenRightAfterALookUp) {
    for (const char* hash : {"ticket-hash", "entity-hash"}) {
        SCOPED_TRACE(hash);
        auto session = store_->FindSession(hash, kExpires - 1);
        ASSERT_TRUE(session);
        EXPECT_EQ(session->playFabId, "P1");
        // The session was created without an entity id, so E1 has to come from the player's
        // account.
        EXPECT_EQ(session->entityId, "E1");
        EXPECT_FALSE(store_->FindSession(hash, kExpires));
        EXPECT_FALSE(store_->FindSession(hash, kExpires + 3600));
    }
}

TEST_P(SessionStoreTest, ExtendedTicketLastsUntilItsNewExpiryAndNoLonger) {
    // Looked up before the extension, so a remembered copy with the old expiry would make the
    // look-up at 1,000,050 fail.
    ASSERT_TRUE(store_->FindSession("ticket-hash", kExpires - 10));
    store_->ExtendSession("ticket-hash", kExpires + 100);
    auto session = store_->FindSession("ticket-hash", kExpires + 50);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->expires, kExpires + 100);
    EXPECT_FALSE(store_->FindSession("ticket-hash", kExpires + 100));
    // The entity token was not extended with it.
    EXPECT_FALSE(store_->FindSession("entity-hash", kExpires));
}

TEST_P(SessionStoreTest, AnExtendedSessionStillEndsAtItsEnd) {
    // Asks for 1,011,000, past the end at 1,010,000. The ticket still works at 1,009,999 and is
    // refused at 1,010,000.
    store_->ExtendSession("ticket-hash", kEnds + 1000);
    EXPECT_TRUE(store_->FindSession("ticket-hash", kEnds - 1));
    EXPECT_FALSE(store_->FindSession("ticket-hash", kEnds));
    store_->DeleteExpiredSessions(kEnds);
    // The same time was accepted before the deletion, so this refusal shows that the session is
    // gone, not merely expired.
    EXPECT_FALSE(store_->FindSession("ticket-hash", kEnds - 1));
}

TEST_P(SessionStoreTest, DeletingAPlayersSessionsKeepsOnlyTheNamedLogin) {
    store_->CreateSession({"second-ticket", "second-entity", "P1", kExpires, kEnds});
    ASSERT_TRUE(store_->FindSession("second-ticket", 0));  // cached now
    // The second argument names the login to keep by its ticket hash. Its entity token survives
    // with it, while both hashes of the other login stop working, even the one just looked up.
    // Time 0 keeps expiry out of these checks.
    store_->DeleteSessions("P1", "ticket-hash");
    for (const char* gone : {"second-ticket", "second-entity"})
        EXPECT_FALSE(store_->FindSession(gone, 0)) << gone;
    for (const char* kept : {"ticket-hash", "entity-hash"})
        EXPECT_TRUE(store_->FindSession(kept, 0)) << kept;
    // The ticket hash alone is enough to remove the login's entity token as well.
    store_->DeleteLogin("ticket-hash");
    for (const char* gone : {"ticket-hash", "entity-hash"})
        EXPECT_FALSE(store_->FindSession(gone, 0)) << gone;
}

CHECKERS_STORE_SUITE(SessionStoreTest);

}  // namespace
}  // namespace servertest
