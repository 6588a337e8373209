// What every store keeps the same: accounts and their unique columns, recovery tokens, entity
// objects with their versions, the database tree, friend relations, identities and the match
// update's scope.
#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "store/RequestClaim.h"

namespace servertest {
namespace {

using namespace server::store;
using nlohmann::json;

// Each test starts with two accounts, P1 and P2, on an empty database. P9 is not created here, so
// the tests use it for the NotFound answers.
class StoreContractTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone. Without this check
        // the store would be opened although no database was set up, and the real cause would be
        // buried under later failures.
        if (HasFatalFailure())
            return;
        // Two connections and a 32-character device key. The device test below reads a device id
        // back in plain form, which goes through this key.
        store_ = Open(2, std::string(32, 'k'));
        for (const char* id : {"P1", "P2"})
            ASSERT_EQ(store_->CreateAccount(Player(id)), WriteResult::Ok);
    }
    void TearDown() override {
        // The store is closed before the base class deletes the directory that holds the SQLite
        // file.
        store_.reset();
        StoreTest::TearDown();
    }
    // The entity id is derived from the player id, so P1 gets EP1 and P2 gets EP2. The twin
    // account in the first test collides with P1 through this rule.
    static Account Player(const std::string& id) {
        Account a;
        a.playFabId = id;
        a.entityId = "E" + id;
        a.created = 100;
        return a;
    }

    std::unique_ptr<Store> store_;
};

TEST_P(StoreContractTest, NamesAndAddressesAreUniqueRegardlessOfCase) {
    ASSERT_EQ(store_->SetDisplayName("P1", "Checkers"), WriteResult::Ok);
    // The name differs from the stored one in case alone, which is enough for a conflict.
    EXPECT_EQ(store_->SetDisplayName("P2", "cHECKERS"), WriteResult::Conflict);
    EXPECT_EQ(store_->SetDisplayName("P9", "Other"), WriteResult::NotFound);
    ASSERT_EQ(store_->SetCredentials("P1", "alice", "Alice@Example.org", "h1"), WriteResult::Ok);
    // Each of the two refused calls clashes in one column and brings a free value for the other:
    // first a taken username with a new address, then a new username with a taken address. So each
    // column is shown to be checked on its own.
    EXPECT_EQ(store_->SetCredentials("P2", "ALICE", "b@example.org", "h2"), WriteResult::Conflict);
    EXPECT_EQ(store_->SetCredentials("P2", "bob", "alice@EXAMPLE.org", "h2"),
              WriteResult::Conflict);
    EXPECT_EQ(store_->FindAccount(AccountKey::Email, "alice@example.ORG")->playFabId, "P1");
    EXPECT_EQ(store_->FindAccount(AccountKey::DisplayName, "checkers")->playFabId, "P1");
    EXPECT_EQ(store_->FindAccount(AccountKey::Username, "Alice")->passwordHash, "h1");
    // A refused write changed nothing.
    EXPECT_EQ(store_->FindAccount(AccountKey::PlayFabId, "P2")->username, "");
    // P3 is a free player id, so the conflict can come only from the entity id EP1, which P1
    // already holds.
    auto twin = Player("P3");
    twin.entityId = "EP1";
    EXPECT_EQ(store_->CreateAccount(twin), WriteResult::Conflict);
}

TEST_P(StoreContractTest, ADeviceBelongsToOneAccountAndMovesOnlyByForce) {
    ASSERT_EQ(store_->LinkDevice("P1", "device-1", "Pixel", "Android 14", false), WriteResult::Ok);
    EXPECT_EQ(store_->LinkDevice("P2", "device-1", "Pixel", "Android 14", false),
              WriteResult::Conflict);
    auto found = store_->FindAccount(AccountKey::Device, "device-1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->playFabId, "P1");
    EXPECT_EQ(found->androidDeviceId, "device-1");  // opened from its sealed copy
    EXPECT_EQ(found->deviceModel, "Pixel");
    // With the last argument true the device changes hands. The lookups that follow check both
    // sides: P2 is found by the device, and P1 no longer carries its id.
    EXPECT_EQ(store_->LinkDevice("P2", "device-1", "Pixel", "Android 14", true), WriteResult::Ok);
    EXPECT_EQ(store_->FindAccount(AccountKey::Device, "device-1")->playFabId, "P2");
    EXPECT_EQ(store_->FindAccount(AccountKey::PlayFabId, "P1")->androidDeviceId, "");
    store_->UnlinkDevice("P2");
    EXPECT_FALSE(store_->FindAccount(AccountKey::Device, "device-1"));
}

TEST_P(StoreContractTest, ARecoveryTokenWorksOnceAndNotAfterItsExpiry) {
    // Both tokens belong to P1 and expire at 1000. Creating the second leaves the first usable.
    store_->CreateRecoveryToken("token", "P1", 1000);
    store_->CreateRecoveryToken("late", "P1", 1000);
    EXPECT_EQ(store_->ConsumeRecoveryToken("token", 999), "P1");
    EXPECT_FALSE(store_->ConsumeRecoveryToken("token", 999));
    // The expiry itself is already too late: with an expiry of 1000, a try at 999 is accepted and
    // one at 1000 is refused.
    EXPECT_FALSE(store_->ConsumeRecoveryToken("late", 1000));
    EXPECT_FALSE(store_->ConsumeRecoveryToken("late", 10));  // gone with the refused try
}

TEST_P(StoreContractTest, ObjectsChangeTogetherUnderTheExpectedVersion) {
    std::vector<ObjectSetResult> results;
    std::int64_t version = -1;
    // Expected version 0 stands for an entity with no objects yet. The results follow the order of
    // the input: b and a are created, and deleting the absent "gone" gives None. The whole batch
    // counts as one change, so the version goes from 0 to 1 and not to 2.
    ASSERT_TRUE(store_->SetObjects("E1", {{"b", R"({"x":1})"}, {"a", "[]"}, {"gone", std::nullopt}},
                                   0, results, version));
    EXPECT_EQ(results, (std::vector{ObjectSetResult::Created, ObjectSetResult::Created,
                                    ObjectSetResult::None}));
    EXPECT_EQ(version, 1);
    // The stored version is 1 by now, so expecting 0 refuses the call. That nothing was written
    // shows below: "a" still equals "[]" and the next version is 2.
    EXPECT_FALSE(store_->SetObjects("E1", {{"a", "1"}}, 0, results, version));
    // Without an expected version the check is skipped. Writing "[]" over the same value reports
    // None, while b is deleted, and the version rises to 2 for the batch.
    ASSERT_TRUE(store_->SetObjects("E1", {{"a", "[]"}, {"b", std::nullopt}}, std::nullopt, results,
                                   version));
    EXPECT_EQ(results, (std::vector{ObjectSetResult::None, ObjectSetResult::Deleted}));
    EXPECT_EQ(version, 2);
    std::int64_t read = 0;
    auto objects = store_->GetObjects("E1", read);
    EXPECT_EQ(read, 2);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].name, "a");
    // An unknown entity is not an error. It reads as no objects at version 0, and the call
    // overwrites the 2 left in the variable by the read before.
    EXPECT_TRUE(store_->GetObjects("E2", read).empty());
    EXPECT_EQ(read, 0);
}

TEST_P(StoreContractTest, TheTreeReadsBackWhatWasWrittenAtAnyDepth) {
    store_->WriteTree("a", json{{"b", {{"c", 1}, {"d", "text"}}}, {"e", true}});
    EXPECT_EQ(store_->ReadTree("a/b"), (json{{"c", 1}, {"d", "text"}}));
    EXPECT_EQ(store_->ReadTree("a/b/d"), "text");
    EXPECT_TRUE(store_->ReadTree("a/x").is_null());
    // The path runs on below the leaf c, which holds 1. Such a read gives null and does not fail.
    EXPECT_TRUE(store_->ReadTree("a/b/c/deeper").is_null());
    // A value below a leaf turns the leaf into an object; null deletes.
    store_->WriteTree("a/e/f", 2);
    EXPECT_EQ(store_->ReadTree("a/e"), (json{{"f", 2}}));
    // Patch keys are paths relative to the patched node, so "b/c" means a/b/c. What the patch does
    // not name stays: b keeps d, and e keeps f. The quotes and the backslash in g must come back
    // unchanged.
    store_->PatchTree("a", {{"b/c", nullptr}, {"g", "\"quoted\" \\ text"}});
    EXPECT_EQ(store_->ReadTree("a"),
              (json{{"b", {{"d", "text"}}}, {"e", {{"f", 2}}}, {"g", "\"quoted\" \\ text"}}));
    // A sibling whose name extends the path is not below it.
    store_->WriteTree("ab", 3);
    store_->WriteTree("a", nullptr);
    EXPECT_TRUE(store_->ReadTree("a").is_null());
    EXPECT_EQ(store_->ReadTree("ab"), 3);
}

TEST_P(StoreContractTest, ARefusedCommitOfTreesWritesNothing) {
    store_->WriteTree("meta/reset", 5);
    // The first list holds guards, paths with the value they must have at commit time, and the
    // second holds the writes. This commit marks result-1 as scored.
    TreeCommit scored{"result-1", "P1", {{"meta/reset", 5}}, {{"scores/P1", 10}}, {}};
    ASSERT_EQ(store_->CommitTrees({scored}), CommitResult::Ok);
    EXPECT_EQ(store_->ReadTree("scores/P1"), 10);
    TreeCommit again{"result-1", "P1", {}, {{"scores/P1", 20}}, {}};
    TreeCommit fresh{"result-2", "P1", {}, {{"scores/P2", 30}}, {}};
    // The fresh commit comes first and would succeed alone. The repeated result-1 behind it
    // refuses the pair, so the write of scores/P2 must not stay behind.
    EXPECT_EQ(store_->CommitTrees({fresh, again}), CommitResult::AlreadyScored);
    TreeCommit stale{"result-3", "P1", {{"meta/reset", 4}}, {{"scores/P1", 40}}, {}};
    // The guard expects 4 where 5 is stored.
    EXPECT_EQ(store_->CommitTrees({stale}), CommitResult::Stale);
    // Every guard must hold, not only the first.
    TreeCommit moved{
        "result-3", "P1", {{"meta/reset", 5}, {"scores/P1", 9}}, {{"scores/P1", 40}}, {}};
    // The first guard holds with 5, but the second expects 9 where scores/P1 is 10.
    EXPECT_EQ(store_->CommitTrees({moved}), CommitResult::Stale);
    // The refused commits tried to write 20, 30 and 40. Not one of them shows, and P1 keeps the 10
    // of the first commit.
    EXPECT_EQ(store_->ReadTree("scores"), (json{{"P1", 10}}));
    // Neither refused result was marked scored.
    EXPECT_EQ(store_->CommitTrees({fresh}), CommitResult::Ok);
}

TEST_P(StoreContractTest, ADefaultIsWrittenOnlyWhereNothingIsStored) {
    store_->WriteTree("r/leaf", 1);
    store_->WriteTree("r/node/below", 2);
    store_->WriteTree("top", 3);
    TreeCommit commit;
    // Each default meets a different state: a stored leaf, a node that has a value only below it,
    // nothing at all, a path below a stored leaf, and a path the same commit writes. Only r/fresh
    // takes its default. For r/written the write of 5 wins over the default of 50.
    commit.defaults = {
        {"r/leaf", 10}, {"r/node", 20}, {"r/fresh", 30}, {"top/under", 40}, {"r/written", 50}};
    commit.writes = {{"r/written", 5}};
    ASSERT_EQ(store_->CommitTrees({commit}), CommitResult::Ok);
    EXPECT_EQ(store_->ReadTree("r"),
              (json{{"leaf", 1}, {"node", {{"below", 2}}}, {"fresh", 30}, {"written", 5}}));
    // Storing top/under would have turned the leaf into an object, so that default is dropped.
    EXPECT_EQ(store_->ReadTree("top"), 3);
}

TEST_P(StoreContractTest, AFriendRelationIsFoundSavedAgainAndRemoved) {
    FriendRelation r;
    r.players = {"P1", "P2"};
    r.invite = InviteState::Pending;
    r.inviter = 1;
    r.ruleSet = "English";
    r.inviteSent = 1'800'000'000'000;
    store_->SaveRelation(r);
    EXPECT_EQ(store_->FindRelation(r.players), r);
    r.link = FriendLink::Friends;
    r.matchCreated = true;
    // The second save for the same pair replaces the first; loading finds one relation, not two.
    store_->SaveRelation(r);
    // Starting at 9 shows that the call sets the count itself, because 0 is expected afterwards.
    std::size_t skipped = 9;
    auto all = store_->LoadRelations(skipped);
    EXPECT_EQ(skipped, 0u);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], r);
    store_->DeleteRelation(r.players);
    EXPECT_FALSE(store_->FindRelation(r.players));
}

TEST_P(StoreContractTest, AnIdentityBelongsToOneAccountAndMovesOnlyByForce) {
    const Identity google{"Google", "https://accounts.google.com", "123", "Ann"};
    ASSERT_EQ(store_->LinkIdentity("P1", google, false), WriteResult::Ok);
    EXPECT_EQ(store_->LinkIdentity("P2", google, false), WriteResult::Conflict);
    // Force takes an identity from another account but does not create the missing one, and P1
    // remains the owner.
    EXPECT_EQ(store_->LinkIdentity("P9", google, true), WriteResult::NotFound);
    EXPECT_EQ(store_->FindIdentityOwner(google), "P1");
    ASSERT_EQ(store_->LinkIdentity("P2", google, true), WriteResult::Ok);
    EXPECT_TRUE(store_->GetIdentities("P1").empty());
    ASSERT_EQ(store_->GetIdentities("P2").size(), 1u);
    EXPECT_EQ(store_->GetIdentities("P2")[0].name, "Ann");
    // Unlinking goes by the provider's name, not by the whole identity.
    store_->UnlinkIdentity("P2", "Google");
    EXPECT_FALSE(store_->FindIdentityOwner(google));
}

TEST_P(StoreContractTest, AMatchUpdateSeesTheStoredMatchAndMayWriteNothing) {
    bool sawNone = false;
    // The callback receives the stored match, or nothing when there is none, and decides what is
    // saved. Here it returns a first version of M1 with one turn.
    store_->UpdateMatch("M1", [&](std::optional<MatchRecord> found) {
        sawNone = !found;
        MatchUpdate update;
        update.match.id = "M1";
        update.match.ruleSet = "English";
        update.match.turns = 1;
        return std::optional(update);
    });
    EXPECT_TRUE(sawNone);
    // Returning no update leaves the stored match as it was, so one turn is still read afterwards.
    store_->UpdateMatch("M1", [](std::optional<MatchRecord> found) {
        EXPECT_EQ(found->turns, 1);
        return std::optional<MatchUpdate>();
    });
    EXPECT_EQ(store_->FindMatch("M1")->turns, 1);
}

TEST_P(StoreContractTest, AnAnalyticsBatchIsStoredOnceAndWithinTheDailyLimit) {
    // The batch carries two events, and the limit in the calls below is three a day.
    const AnalyticsBatch batch{"P1", "b1", "2026-12-24", {{"level_up", 5, "{}"}, {"win", 6, "{}"}}};
    EXPECT_EQ(store_->AddAnalytics(batch, 3), AnalyticsResult::Stored);
    EXPECT_EQ(store_->AddAnalytics(batch, 3), AnalyticsResult::Duplicate);
    auto more = batch;
    more.batchId = "b2";
    // Two events are stored for that day and two more would make four, above the limit of three.
    // The next day starts its own count, and the refused batch id b2 is still accepted there.
    EXPECT_EQ(store_->AddAnalytics(more, 3), AnalyticsResult::OverDailyLimit);
    more.day = "2026-12-25";
    EXPECT_EQ(store_->AddAnalytics(more, 3), AnalyticsResult::Stored);
    EXPECT_EQ(store_->AnalyticsSummary("2026-12-24"),
              (std::map<std::string, std::int64_t>{{"level_up", 1}, {"win", 1}}));
}

TEST_P(StoreContractTest, AWriteRecordsItsRequestIdAndTheAnswerIsKeptLater) {
    {
        // The claim is not passed to the store. While it is in scope, the write made inside the
        // block is recorded under its player and request id.
        RequestClaim claim({"P1", "r1", "fingerprint-1"}, 100);
        std::vector<ObjectSetResult> results;
        std::int64_t version = 0;
        ASSERT_TRUE(store_->SetObjects("E1", {{"a", "1"}}, std::nullopt, results, version));
    }
    {
        RequestClaim claim({"P1", "r2", "fingerprint-2"}, 100);
        store_->WriteTree("all_matches/P1/m1", 1);
    }
    for (const char* id : {"r1", "r2"}) {
        auto kept = store_->FindReply("P1", id);
        ASSERT_TRUE(kept) << id;  // the write went with its id: a retry is not applied again
        // The write alone leaves a reply without a status; KeepReply adds the status and the body
        // later.
        EXPECT_FALSE(kept->status) << id;
    }
    EXPECT_EQ(store_->FindReply("P1", "r1")->fingerprint, "fingerprint-1");
    store_->KeepReply({"P1", "r1", "fingerprint-1"}, 200, "{\"ok\":1}", 100);
    auto kept = store_->FindReply("P1", "r1");
    EXPECT_EQ(kept->status, 200u);
    EXPECT_EQ(kept->body, "{\"ok\":1}");
    EXPECT_FALSE(store_->FindReply("P2", "r1"));  // ids are each player's own
    // The reply was kept at time 100, so purging with 101 removes it.
    store_->PurgeReplies(101);
    EXPECT_FALSE(store_->FindReply("P1", "r1"));
}

CHECKERS_STORE_SUITE(StoreContractTest);

}  // namespace
}  // namespace servertest
