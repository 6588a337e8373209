// Both stores record a client's request id with the write it belongs to and keep its answer.
#include "StoreFixture.h"
#include "store/RequestClaim.h"

namespace servertest {
namespace {

using server::store::ObjectSetResult;
using server::store::RequestClaim;
using server::store::RequestKey;

class RequestReplyStoreTest : public StoreTest {
  protected:
    bool Write(server::store::Store& store, std::optional<std::int64_t> expected) {
        std::vector<ObjectSetResult> results;
        std::int64_t version = 0;
        return store.SetObjects("E1", {{"counter", R"({"n":1})"}}, expected, results, version);
    }
};

TEST_P(RequestReplyStoreTest, TheWriteRecordsItsIdAndTheAnswerFollows) {
    auto store = Open();
    const RequestKey key{"P1", "r1", "f1"};
    {
        RequestClaim claim(key, 100);
        ASSERT_TRUE(Write(*store, 0));
        EXPECT_TRUE(claim.Recorded());
    }
    auto kept = store->FindReply("P1", "r1");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->fingerprint, "f1");
    EXPECT_FALSE(kept->status);  // applied, answer not kept yet
    store->KeepReply(key, 200, R"({"ok":1})", 100);
    kept = store->FindReply("P1", "r1");
    ASSERT_TRUE(kept && kept->status);
    EXPECT_EQ(*kept->status, 200u);
    EXPECT_EQ(kept->body, R"({"ok":1})");
    // Ids are per player, and a reopened store still has them.
    EXPECT_FALSE(store->FindReply("P2", "r1"));
    store.reset();
    EXPECT_TRUE(Open()->FindReply("P1", "r1"));
}

TEST_P(RequestReplyStoreTest, ARefusedWriteRecordsNothingAndOldIdsArePurged) {
    auto store = Open();
    {
        RequestClaim claim({"P1", "refused", "f"}, 100);
        EXPECT_FALSE(Write(*store, 7));
        EXPECT_FALSE(claim.Recorded());
    }
    EXPECT_FALSE(store->FindReply("P1", "refused"));
    // An answer without a write of its own is kept too (a refusal the retry must see again).
    store->KeepReply({"P1", "refused", "f"}, 409, "{}", 100);
    store->KeepReply({"P1", "newer", "f"}, 200, "{}", 200);
    store->PurgeReplies(150);
    EXPECT_FALSE(store->FindReply("P1", "refused"));
    EXPECT_TRUE(store->FindReply("P1", "newer"));
}

CHECKERS_STORE_SUITE(RequestReplyStoreTest);

// Two instances on one PostgreSQL both running the same request (each found no answer yet):
// the second write fails on the recorded id and changes nothing.
class SharedRequestReplyTest : public RequestReplyStoreTest {};

TEST_P(SharedRequestReplyTest, TheSameIdOnTwoInstancesAppliesOnce) {
    auto first = Open();
    auto second = Open();
    const RequestKey key{"P1", "r1", "f1"};
    {
        RequestClaim claim(key, 100);
        ASSERT_TRUE(Write(*first, std::nullopt));
    }
    {
        RequestClaim claim(key, 100);
        std::vector<ObjectSetResult> results;
        std::int64_t version = 0;
        EXPECT_THROW(second->SetObjects("E1", {{"other", "{}"}}, std::nullopt, results, version),
                     std::exception);
        EXPECT_FALSE(claim.Recorded());
    }
    std::int64_t version = 0;
    auto objects = first->GetObjects("E1", version);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(objects.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Shared, SharedRequestReplyTest,
                         ::testing::Values(servertest::StoreKind::Postgres), StoreName);

}  // namespace
}  // namespace servertest
