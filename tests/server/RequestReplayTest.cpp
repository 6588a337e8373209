// A write retried under the client's request id is applied once and answered as the first time.
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "ServerFixture.h"
#include "db/ChangeHub.h"
#include "http/RequestReplay.h"
#include "progress/Progress.h"
#include "store/GroupCommit.h"
#include "store/RequestClaim.h"

namespace servertest {
namespace {

using nlohmann::json;

class RequestReplayTest : public ServerTest {
  protected:
    struct Player {
        std::string id, ticket;
        json entity;
    };
    Player Login(const std::string& device) {
        auto login = DeviceLogin(device);
        return {login["PlayFabId"], login["SessionTicket"], login["EntityToken"]["Entity"]};
    }
    Reply Send(const std::string& method, const std::string& target, const std::string& body,
               const Player& player, const std::string& requestId) {
        std::map<std::string, std::string> headers = {{"Content-Type", "application/json"},
                                                      {"X-Authorization", player.ticket}};
        if (!requestId.empty())
            headers["X-Request-Id"] = requestId;
        return Client().Send(method, target, body, headers);
    }
    // Writes the counter object, expecting the profile version the writer last saw.
    static json CounterWrite(const Player& player, int n) {
        return {{"Entity", player.entity},
                {"Objects", {{{"ObjectName", "counter"}, {"DataObject", {{"n", n}}}}}},
                {"ExpectedProfileVersion", n}};
    }
    Reply SetCounter(const Player& player, int n, const std::string& requestId) {
        return Send("POST", "/Object/SetObjects", CounterWrite(player, n).dump(), player,
                    requestId);
    }
    json Objects(const Player& player) {
        return Client()
            .Post("/Object/GetObjects", {{"Entity", player.entity}}, player.ticket)
            .Json()["data"];
    }
};

TEST_F(RequestReplayTest, ARetriedWriteIsAppliedOnceAndGetsTheFirstAnswer) {
    auto a = Login("device-a");
    auto first = SetCounter(a, 0, "write-1");
    ASSERT_EQ(first.status, 200u) << first.body;
    EXPECT_EQ(first.Json()["data"]["ProfileVersion"], 1);

    auto retry = SetCounter(a, 0, "write-1");
    EXPECT_EQ(retry.status, 200u);
    EXPECT_EQ(retry.body, first.body);
    EXPECT_EQ(retry.headers["X-Request-Replayed"], "true");
    EXPECT_EQ(Objects(a)["ProfileVersion"], 1);

    // Without an id the same retry is a second write, refused on the version it expects.
    EXPECT_EQ(Error(SetCounter(a, 0, "")), "ConcurrentEditError");
    // The answer is kept across a restart.
    Restart();
    EXPECT_EQ(SetCounter(a, 0, "write-1").body, first.body);
}

TEST_F(RequestReplayTest, AnotherPlayersIdIsHisOwnAndNeverReplaysTheFirstAnswer) {
    auto a = Login("device-a");
    auto b = Login("device-b");
    auto first = SetCounter(a, 0, "shared-id");
    ASSERT_EQ(first.status, 200u) << first.body;
    // B's request under A's id runs as B's own write: applied to B's entity, no replay.
    auto own = SetCounter(b, 0, "shared-id");
    EXPECT_EQ(own.status, 200u) << own.body;
    EXPECT_EQ(own.headers.count("X-Request-Replayed"), 0u);
    EXPECT_EQ(Objects(b)["ProfileVersion"], 1);
    // And A's entity stays A's, with or without an id.
    EXPECT_EQ(Error(SetCounter({b.id, b.ticket, a.entity}, 1, "other-id")), "NotAuthorized");
    EXPECT_EQ(Objects(a)["ProfileVersion"], 1);
}

TEST_F(RequestReplayTest, AnIdIsRefusedForAnotherRequestAndWhenMalformed) {
    auto a = Login("device-a");
    ASSERT_EQ(SetCounter(a, 0, "write-1").status, 200u);
    // A client that reuses an id for different content gets a clear error, nothing is written.
    auto reused = SetCounter(a, 1, "write-1");
    EXPECT_EQ(Error(reused), "InvalidParams");
    EXPECT_EQ(Objects(a)["ProfileVersion"], 1);
    for (const std::string id : {std::string(65, 'x'), std::string("with space")})
        EXPECT_EQ(Error(SetCounter(a, 1, id)), "InvalidParams") << id;
    EXPECT_EQ(Objects(a)["ProfileVersion"], 1);
}

TEST_F(RequestReplayTest, AFailedAttemptIsNotKeptSoTheRetryApplies) {
    auto a = Login("device-a");
    ASSERT_EQ(Client().Post("/test/fault", {{"Count", 1}}).status, 200u);
    EXPECT_EQ(SetCounter(a, 0, "write-1").status, 503u);
    auto retry = SetCounter(a, 0, "write-1");
    EXPECT_EQ(retry.status, 200u) << retry.body;
    EXPECT_EQ(Objects(a)["ProfileVersion"], 1);
}

TEST_F(RequestReplayTest, ADatabaseWriteRetriedAfterALaterWriteChangesNothing) {
    auto a = Login("device-a");
    auto path = "/db/all_matches/" + a.id + "/1.json";
    auto first = Send("PUT", path, R"({"Result":1})", a, "put-1");
    ASSERT_EQ(first.status, 200u) << first.body;
    ASSERT_EQ(Send("PUT", path, R"({"Result":2})", a, "").status, 200u);
    auto retry = Send("PUT", path, R"({"Result":1})", a, "put-1");
    EXPECT_EQ(retry.status, 200u);
    EXPECT_EQ(retry.headers["X-Request-Replayed"], "true");
    EXPECT_EQ(Send("GET", path, "", a, "").Json(), json({{"Result", 2}}));
    auto reused = Send("POST", "/functions/UpdateName", R"({"data":{"name":"x"}})", a, "put-1");
    EXPECT_EQ(reused.status, 400u);
    EXPECT_EQ(reused.Json()["error"]["status"], "INVALID_ARGUMENT");
}

TEST_F(RequestReplayTest, RetriesArrivingTogetherApplyOnce) {
    auto a = Login("device-a");
    std::vector<Reply> replies(4);
    std::vector<std::thread> threads;
    for (auto& reply : replies)
        threads.emplace_back([&] { reply = SetCounter(a, 0, "write-1"); });
    for (auto& t : threads)
        t.join();
    for (auto& reply : replies)
        EXPECT_EQ(reply.body, replies[0].body);
    EXPECT_EQ(replies[0].status, 200u);
    EXPECT_EQ(Objects(a)["ProfileVersion"], 1);
}

// The server stopped after the write's transaction and before it kept the answer: the id was
// recorded with the write, so the retry is told the write is applied and nothing runs twice.
TEST_F(RequestReplayTest, AWriteWhoseAnswerWasLostIsNotAppliedAgain) {
    auto a = Login("device-a");
    server_.reset();
    server::http::Request request;
    request.method = "POST";
    request.path = "/Object/SetObjects";
    request.body = CounterWrite(a, 0).dump();
    {
        auto store = server::store::OpenSqliteStore((dir_ / "server.db").string(), 1);
        server::store::RequestClaim claim(
            {a.id, "write-1", server::http::RequestReplay::Fingerprint(request)}, 0);
        std::vector<server::store::ObjectSetResult> results;
        std::int64_t version = 0;
        ASSERT_TRUE(
            store->SetObjects(a.entity["Id"], {{"counter", R"({"n":0})"}}, 0, results, version));
        EXPECT_TRUE(claim.Recorded());
        auto kept = store->FindReply(a.id, "write-1");
        ASSERT_TRUE(kept);
        EXPECT_FALSE(kept->status);
        // A write refused inside its transaction records nothing.
        server::store::RequestClaim refused({a.id, "write-2", "other"}, 0);
        EXPECT_FALSE(
            store->SetObjects(a.entity["Id"], {{"counter", R"({"n":5})"}}, 7, results, version));
        EXPECT_FALSE(refused.Recorded());
        EXPECT_FALSE(store->FindReply(a.id, "write-2"));
    }
    Start();
    auto retry = SetCounter(a, 0, "write-1");
    EXPECT_EQ(retry.status, 409u);
    EXPECT_EQ(Error(retry), "RequestAlreadyApplied");
    EXPECT_EQ(retry.headers["X-Request-Replayed"], "answer-lost");
    EXPECT_EQ(Objects(a)["ProfileVersion"], 1);
}

// Writes committed in one batch by one of their callers: the batch's transaction sees the request
// of every write in it, not only the committing caller's own.
TEST(RequestClaimTest, ABatchCommitCarriesTheClaimOfEveryWriteInIt) {
    using server::store::RequestClaim;
    std::mutex mutex;
    std::condition_variable changed;
    int arriving = 0;
    std::vector<std::pair<std::set<std::string>, std::set<std::string>>> batches;  // writes, seen
    server::store::GroupCommit<std::string> commits([&](const std::vector<const std::string*>& b) {
        std::set<std::string> writes, seen;
        for (auto* w : b)
            writes.insert(*w);
        for (auto* claim : RequestClaim::AllPending())
            seen.insert(claim->Key().requestId);
        std::unique_lock lock(mutex);
        batches.emplace_back(writes, seen);
        changed.notify_all();
        // The first batch holds the commit until the others are on their way behind it.
        changed.wait(lock, [&] { return arriving == 3; });
    });
    auto write = [&](std::string id) {
        RequestClaim claim({"player-" + id, id, "fingerprint"}, 0);
        commits.Save(id);
    };
    std::thread first(write, "w0");
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !batches.empty(); });
    }
    std::vector<std::thread> others;
    for (auto id : {"w1", "w2", "w3"})
        others.emplace_back([&, id] {
            {
                std::lock_guard lock(mutex);
                ++arriving;
            }
            changed.notify_all();
            write(id);
        });
    first.join();
    for (auto& t : others)
        t.join();
    for (auto& [writes, seen] : batches)
        EXPECT_EQ(seen, writes);
}

// A score function waits for the batch its progress thread commits: the caller's request id
// goes to disk with that batch, so a retry after a stop before the answer is not applied again.
TEST_F(RequestReplayTest, AProgressCallRecordsItsIdInTheBatchThatCommitsIt) {
    auto a = Login("device-a");
    server_.reset();
    auto store = server::store::OpenSqliteStore((dir_ / "server.db").string(), 2);
    server::db::ChangeHub hub(*store);
    server::progress::Progress progress(*store, hub, {}, [] { return std::int64_t{0}; });
    server::db::Functions functions;
    progress.Register(functions);
    server::store::Session caller;
    caller.playFabId = a.id;
    server::store::RequestClaim claim({a.id, "name-1", "fingerprint"}, 0);
    functions.Call("UpdateName", {caller, *store, hub}, {{"name", "Ann"}});
    EXPECT_TRUE(claim.Recorded());
    auto kept = store->FindReply(a.id, "name-1");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->fingerprint, "fingerprint");
    EXPECT_EQ(store->ReadTree("all_scores/" + a.id + "/name"), "Ann");
}

}  // namespace
}  // namespace servertest
