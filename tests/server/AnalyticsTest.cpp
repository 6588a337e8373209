/*
 * Posts batches of events to the analytics endpoint over HTTP and checks which are stored, refused
 * or recognised as repeats. The fixture sets small limits and logs two devices in, so a handful of
 * events fills a player's day. Tests send with one player's ticket and then compare the stored
 * totals, which Today reads from the server's database file and not through the server. Those
 * totals are kept by event name without the player, so a test that must tell players apart uses
 * different names or looks at the status codes.
 */
#include <ctime>

#include "ServerFixture.h"
#include "analytics/AnalyticsApi.h"
#include "store/Store.h"

namespace servertest {
namespace {

using nlohmann::json;

// The tests lean on how these two relate: a full batch of 4 leaves room for 2 more that day, and
// two batches of 3 fill the day exactly. Some expectations spell the numbers out, such as "more
// than 4 events" and the totals 4 and 6, and have to change with them.
constexpr std::size_t kBatchLimit = 4;
constexpr std::size_t kDailyLimit = 6;

class AnalyticsTest : public ServerTest {
  protected:
    server::ServerOptions Options() override {
        server::ServerOptions o = ServerTest::Options();
        o.analytics.eventsPerBatch = kBatchLimit;
        o.analytics.eventsPerPlayerAndDay = kDailyLimit;
        return o;
    }
    // The base set-up runs first because the logins need its server. A reply without a ticket
    // makes the conversion from JSON to string throw, so a failed login ends the test here.
    void SetUp() override {
        ServerTest::SetUp();
        first_ = DeviceLogin("device-1")["SessionTicket"];
        second_ = DeviceLogin("device-2")["SessionTicket"];
    }

    // The events differ only in their timestamps, which rise by one from a fixed start. Today
    // still finds them under the current day, so the tests expect the day to come from the clock
    // and not from the event.
    static json Events(int count, const std::string& name = "game_win_1_Quickmatch_en") {
        json events = json::array();
        for (int i = 0; i < count; ++i)
            events.push_back({{"EventName", name},
                              {"Timestamp", 1766620800000 + i},
                              {"Parameters", {{"difficulty", 1}}}});
        return events;
    }
    // Takes the body as it stands, so tests can send malformed batches or extra members; the
    // overload below builds the well-formed ones.
    Reply Send(const json& body, const std::string& ticket) {
        return Client().Post(server::analytics::AnalyticsApi::kPath, body, ticket);
    }
    Reply Send(const std::string& batch, const json& events, const std::string& ticket) {
        return Send(json{{"BatchId", batch}, {"Events", events}}, ticket);
    }
    // What the operator's summary shows for today.
    std::map<std::string, std::int64_t> Today() {
        // Opens a second store on the file while the server is running, so it sees what the server
        // has committed and nothing still held in memory.
        auto store = server::store::OpenSqliteStore((dir_ / "server.db").string(), 1);
        return store->AnalyticsSummary(server::analytics::DayOf(std::time(nullptr)));
    }

    std::string first_, second_;
};

TEST_F(AnalyticsTest, ABatchSentTwiceIsStoredOnce) {
    auto sent = Send("batch-0001", Events(2), first_);
    ASSERT_EQ(sent.status, 200u) << sent.body;
    EXPECT_EQ(sent.Json()["data"]["Stored"], 2);
    // A repeat is answered as a success marked Duplicate, so a client that missed the first reply
    // can simply send the batch again.
    auto again = Send("batch-0001", Events(2), first_);
    ASSERT_EQ(again.status, 200u) << again.body;
    EXPECT_EQ(again.Json()["data"]["Duplicate"], true);
    EXPECT_EQ(Today(), (std::map<std::string, std::int64_t>{{"game_win_1_Quickmatch_en", 2}}));

    // Batch ids are per player: another player's batch of the same id is their own.
    ASSERT_EQ(Send("batch-0001", Events(1, "game_start_1_Quickmatch_en"), second_).status, 200u);
    EXPECT_EQ(Today().at("game_start_1_Quickmatch_en"), 1);
}

TEST_F(AnalyticsTest, EventsCountForTheCallerWhateverTheBodyNames) {
    const std::string secondId = DeviceLogin("device-2")["PlayFabId"];
    // The body names the second player but goes out with the first one's ticket. The two batches
    // hold 3 + 3 = 6 events, the whole daily limit of whoever is charged for them.
    json body = {{"BatchId", "batch-0001"}, {"Events", Events(3)}, {"PlayFabId", secondId}};
    ASSERT_EQ(Send(body, first_).status, 200u);
    body["BatchId"] = "batch-0002";
    ASSERT_EQ(Send(body, first_).status, 200u);
    // The first player's day is full; the second player's is untouched.
    auto refused = Send("batch-0003", Events(1), first_);
    EXPECT_EQ(refused.status, 429u) << refused.body;
    EXPECT_EQ(Error(refused), "APIClientRequestRateLimitExceeded");
    // 4 + 2 = 6 uses the second player's full allowance, so even one event wrongly charged to them
    // would turn the last reply into a 429.
    EXPECT_EQ(Send("batch-0003", Events(kBatchLimit), second_).status, 200u);
    EXPECT_EQ(Send("batch-0004", Events(kDailyLimit - kBatchLimit), second_).status, 200u);
}

TEST_F(AnalyticsTest, NeedsALogin) {
    for (const std::string& ticket : {std::string(), std::string("not-a-ticket")}) {
        auto r = Send("batch-0001", Events(1), ticket);
        EXPECT_EQ(r.status, 401u) << r.body;
        EXPECT_EQ(Error(r), "NotAuthenticated");
    }
    EXPECT_TRUE(Today().empty());
}

TEST_F(AnalyticsTest, LimitsRefuseTheWholeBatch) {
    // Five events are over the batch limit but still within the day's six, so this refusal can
    // come only from the batch limit. It is a 400, while a full day gives 429.
    auto big = Send("batch-0001", Events(kBatchLimit + 1), first_);
    EXPECT_EQ(big.status, 400u) << big.body;
    EXPECT_NE(big.Json()["errorMessage"].get<std::string>().find("more than 4 events"),
              std::string::npos);
    ASSERT_EQ(Send("batch-0002", Events(kBatchLimit), first_).status, 200u);
    // Two more fit today, three do not: none of the three is kept.
    EXPECT_EQ(Send("batch-0003", Events(3), first_).status, 429u);
    EXPECT_EQ(Today().at("game_win_1_Quickmatch_en"), 4);
    // 4 + 2 reaches the limit of 6 exactly and is accepted, which also shows that the refused
    // batch of three used up none of the allowance.
    EXPECT_EQ(Send("batch-0004", Events(2), first_).status, 200u);
    EXPECT_EQ(Today().at("game_win_1_Quickmatch_en"), 6);
}

TEST_F(AnalyticsTest, BadBatchesAreRefusedWithTheMemberNamedAndNothingStored) {
    const json good = {{"EventName", "game_start"}, {"Timestamp", 1}};
    // Builds a batch that is valid except for one member, which is replaced or added. The event is
    // the sole element of the array, hence the index 0 in the expected names.
    auto with = [&](const char* member, json value) {
        json event = good;
        event[member] = std::move(value);
        return json{{"BatchId", "batch-0001"}, {"Events", {event}}};
    };
    struct Case {
        json body;
        std::string named;
    };
    // Each row has a single fault, so the text found in the reply shows which check refused it. A
    // new row should keep to that, or an earlier check may answer in its place.
    const Case cases[] = {
        {json::array(), "JSON object"},
        {json{{"Events", {good}}}, "BatchId"},
        {json{{"BatchId", "short"}, {"Events", {good}}}, "BatchId"},
        {json{{"BatchId", "batch/../0001"}, {"Events", {good}}}, "BatchId"},
        {json{{"BatchId", "batch-0001"}, {"Events", json::array()}}, "Events"},
        {json{{"BatchId", "batch-0001"}, {"Events", {1}}}, "Events[0]"},
        {with("EventName", ""), "Events[0].EventName"},
        {with("EventName", "game start"), "Events[0].EventName"},
        {with("EventName", std::string(65, 'a')), "Events[0].EventName"},
        {with("Timestamp", -1), "Events[0].Timestamp"},
        {with("Timestamp", "yesterday"), "Events[0].Timestamp"},
        {with("Parameters", json::array()), "Events[0].Parameters"},
        {with("Parameters", {{"where", {{"lat", 1}}}}), "Events[0].Parameters.where"},
        {with("Parameters", {{"note", std::string(65, 'x')}}), "Events[0].Parameters.note"},
    };
    for (const Case& c : cases) {
        auto r = Send(c.body, first_);
        EXPECT_EQ(r.status, 400u) << c.body.dump() << " " << r.body;
        EXPECT_EQ(Error(r), "InvalidParams") << c.body.dump();
        EXPECT_NE(r.body.find(c.named), std::string::npos) << c.body.dump() << " " << r.body;
    }
    // Sends the text raw because Post takes a JSON value, which cannot express a body that breaks
    // off in the middle.
    auto raw = Client().Send("POST", server::analytics::AnalyticsApi::kPath, "{\"BatchId\":",
                             {{"Content-Type", "application/json"}, {"X-Authorization", first_}});
    EXPECT_EQ(raw.status, 400u) << raw.body;
    EXPECT_TRUE(Today().empty());
}

}  // namespace
}  // namespace servertest
