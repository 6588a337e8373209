/*
 * Runs HttpFirebaseDatabase over a real HTTP client against a server embedded in the test process.
 * SetUp() signs in first, since the ticket and player id from that reply are what later requests
 * and paths are built on. Answers arrive through the dispatcher, so each helper starts a request
 * and then pumps until its handler has run. The tests cover the player's own data, the change
 * stream and the errors of server functions.
 */
#include <gtest/gtest.h>

#include "EmbeddedServer.h"
#include "engine/Log.h"
#include "progression/HttpFirebaseDatabase.h"

namespace progression {
namespace {

using nlohmann::json;

// The database client against a real server on a loopback port, signed in with a device login.
class LiveDatabase : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::HttpRequest login;
        login.method = "POST";
        login.url = server->Url() + "/Client/LoginWithAndroidDeviceID";
        login.headers = {{"Content-Type", "application/json"}};
        // CreateAccount asks the server to make the account at the first login, so a test does not
        // depend on one being there already.
        login.body = json{{"AndroidDeviceId", "device-A"}, {"CreateAccount", true}}.dump();
        const json reply = json::parse(engine::HttpClient::SendBlocking(login).body);
        ticket = reply["data"]["SessionTicket"];
        playerId = reply["data"]["PlayFabId"];
        // The ticket is read through the lambda and not copied, so a test that clears the member
        // makes its later requests without a session.
        db = std::make_unique<HttpFirebaseDatabase>(
            DatabaseSettings{server->Url()}, [this] { return ticket; },
            DatabaseTransport::Through(*http));
    }
    void TearDown() override {
        // The database goes first because its transport uses the client by reference.
        db.reset();
        http.reset();
    }

    bool Pump(const std::function<bool()>& done) {
        return testsupport::PumpUntil(dispatcher, done);
    }
    DatabaseResult Read(const std::string& path, const DatabaseQuery& query = {}) {
        // Empty until the handler has run, which is how the pump tells an answer from none. If
        // none comes, the expectation fails and a default result is returned, so the test can go
        // on.
        std::optional<DatabaseResult> result;
        db->Read(path, query, [&](DatabaseResult r) { result = std::move(r); });
        EXPECT_TRUE(Pump([&] { return result.has_value(); }));
        return result.value_or(DatabaseResult{});
    }
    // The caller passes a function that starts the write with the handler it is given, so Set,
    // Update and Remove can share one wait.
    template <typename Write>
    DatabaseResult Await(Write write) {
        std::optional<DatabaseResult> result;
        write([&](DatabaseResult r) { result = std::move(r); });
        EXPECT_TRUE(Pump([&] { return result.has_value(); }));
        return result.value_or(DatabaseResult{});
    }
    FunctionResult Call(const std::string& name, const json& data) {
        std::optional<FunctionResult> result;
        db->Call(name, data, [&](FunctionResult r) { result = std::move(r); });
        EXPECT_TRUE(Pump([&] { return result.has_value(); }));
        return result.value_or(FunctionResult{});
    }

    testsupport::QuietStderr quiet;
    testsupport::EmbeddedServer server{"checkers-progression-test"};
    engine::Dispatcher dispatcher;
    // Built on the dispatcher and therefore declared after it, so that it is also destroyed before
    // it.
    std::unique_ptr<engine::HttpClient> http = std::make_unique<engine::HttpClient>(dispatcher);
    std::string ticket;
    std::string playerId;
    std::unique_ptr<HttpFirebaseDatabase> db;
};

TEST_F(LiveDatabase, ReadsWritesAndQueriesTheOwnMatchHistory) {
    const std::string history = "all_matches/" + playerId;
    auto absent = Read(history);
    EXPECT_TRUE(absent.Ok);
    EXPECT_TRUE(absent.Value.is_null());
    // Stores m1, m2 and m3 with 10, 20 and 30 turns. The update and the remove below then leave m1
    // with an extra member and m3 unchanged.
    for (int i = 1; i <= 3; ++i) {
        const std::string path = history + "/m" + std::to_string(i);
        EXPECT_TRUE(Await([&](auto done) { db->Set(path, {{"turns", i * 10}}, done); }).Ok);
    }
    EXPECT_TRUE(Await([&](auto done) { db->Update(history + "/m1", {{"won", true}}, done); }).Ok);
    EXPECT_TRUE(Await([&](auto done) { db->Remove(history + "/m2", done); }).Ok);
    EXPECT_EQ(Read(history).Value,
              json({{"m1", {{"turns", 10}, {"won", true}}}, {"m3", {{"turns", 30}}}}));
    DatabaseQuery last;
    // Ordering by key and taking the last one gives m3, the highest of the two remaining keys.
    last.OrderBy = "$key";
    last.LimitToLast = 1;
    EXPECT_EQ(Read(history, last).Value, json({{"m3", {{"turns", 30}}}}));
    DatabaseQuery bounded;
    bounded.OrderBy = "turns";
    // A numeric bound on turns: m1 with 10 lies below 20 and drops out, m3 with 30 stays.
    bounded.StartAt = 20;
    EXPECT_EQ(Read(history, bounded).Value, json({{"m3", {{"turns", 30}}}}));

    // Someone else's history, a bad path, no session: refused, nothing written.
    EXPECT_FALSE(Await([&](auto done) { db->Set("all_matches/SOMEONE/m1", 1, done); }).Ok);
    EXPECT_FALSE(Read("all_matches/../x").Ok);
    ticket.clear();
    EXPECT_FALSE(Read(history).Ok);
}

TEST_F(LiveDatabase, ChangeStreamGivesTheValueThenEachChange) {
    const std::string path = "all_matches/" + playerId;
    std::vector<DatabaseResult> values;
    auto listener = db->Listen(path, [&](DatabaseResult r) { values.push_back(std::move(r)); });
    ASSERT_TRUE(Pump([&] { return values.size() == 1; }));
    EXPECT_TRUE(values[0].Ok);
    EXPECT_TRUE(values[0].Value.is_null());
    EXPECT_TRUE(Await([&](auto done) { db->Set(path + "/m1", {{"turns", 4}}, done); }).Ok);
    // Waits for at least two values and looks at the last one, so the test does not depend on how
    // many events the server sends for the write.
    ASSERT_TRUE(Pump([&] { return values.size() >= 2; }));
    EXPECT_EQ(values.back().Value, json({{"m1", {{"turns", 4}}}}));
    listener.reset();

    // Without a session the stream is refused, reported once.
    ticket.clear();
    std::vector<DatabaseResult> refused;
    auto stranger = db->Listen(path, [&](DatabaseResult r) { refused.push_back(std::move(r)); });
    ASSERT_TRUE(Pump([&] { return !refused.empty(); }));
    EXPECT_FALSE(refused[0].Ok);
    // Runs what is still queued before counting, so a second report of the same refusal would show
    // up.
    dispatcher.Drain();
    EXPECT_EQ(refused.size(), 1u);
}

TEST_F(LiveDatabase, FunctionsActForTheCallerOnly) {
    auto echo = Call("Echo", {{"ID", playerId}, {"value", 3}});
    EXPECT_TRUE(echo.Ok);
    EXPECT_EQ(echo.Data["value"], 3);
    // Names another player's ID while signed in with the own ticket. The server must go by the
    // ticket and refuse.
    auto foreign = Call("UpdateScore", {{"ID", "SOMEONE"}, {"score", "1"}, {"RuleSet", 0}});
    EXPECT_EQ(foreign.ErrorStatus, "PERMISSION_DENIED");
    EXPECT_EQ(Call("NoSuchFunction", json::object()).ErrorStatus, "NOT_FOUND");
    // Makes the server fail just the next call, so the Echo that worked above now has to come back
    // as UNAVAILABLE.
    server->FailNextCalls(1);
    EXPECT_EQ(Call("Echo", json::object()).ErrorStatus, "UNAVAILABLE");
}

}  // namespace
}  // namespace progression
