/*
 * Exercises the JSON database, its change streams and the callable functions over HTTP. The
 * fixture logs one player in, and Db and Call send requests with that player's ticket. Tests write
 * below the player's own match history, read it back and compare whole values, so a refused
 * request that changed something would show. Further device logins stand in for other players.
 */
#include "ServerFixture.h"

#include "db/AccessTable.h"

namespace servertest {
namespace {

using nlohmann::json;

class DatabaseTest : public ServerTest {
  protected:
    void SetUp() override {
        ServerTest::SetUp();
        auto login = DeviceLogin("device-1");
        ticket_ = login["SessionTicket"];
        id_ = login["PlayFabId"];
    }
    // The body is plain text so that broken JSON can be sent too. Callers add the .json suffix and
    // any query to the path themselves.
    Reply Db(const std::string& method, const std::string& path, const std::string& body = "") {
        return Client().Send(method, "/db/" + path, body, {{"X-Authorization", ticket_}});
    }
    // Wraps the arguments in "data"; a reply carries either "result" or "error".
    Reply Call(const std::string& name, const json& data) {
        return Client().Post("/functions/" + name, {{"data", data}}, ticket_);
    }
    // Has no .json suffix, so that tests can append a child path first.
    std::string History() { return "all_matches/" + id_; }

    std::string ticket_, id_;
};

TEST_F(DatabaseTest, OwnMatchHistoryIsWrittenReadAndRemoved) {
    ASSERT_EQ(Db("GET", History() + ".json").body, "null");
    auto put = Db("PUT", History() + "/m1.json", R"({"opponent":"B","result":1,"time":100})");
    ASSERT_EQ(put.status, 200u) << put.body;
    // A patch merges into the node: result goes from 1 to 2, the null removes time, and opponent
    // is kept because it is not mentioned.
    ASSERT_EQ(Db("PATCH", History() + "/m1.json", R"({"result":2,"time":null})").status, 200u);
    EXPECT_EQ(Db("GET", History() + "/m1.json").Json(), (json{{"opponent", "B"}, {"result", 2}}));
    EXPECT_EQ(Db("GET", History() + "/m1/result.json").Json(), 2);
    ASSERT_EQ(Db("DELETE", History() + "/m1.json").status, 200u);
    // Removing the last child leaves the history reading as null again, the same as before the
    // first write.
    EXPECT_EQ(Db("GET", History() + ".json").body, "null");
}

TEST_F(DatabaseTest, WritesOutsideTheOwnHistoryAreRefused) {
    auto other = DeviceLogin("device-2")["PlayFabId"].get<std::string>();
    // The last path is the player's own id with one more letter. It would get through if ids were
    // matched as string prefixes and not as whole path segments.
    for (std::string path :
         std::vector<std::string>{"all_matches/" + other + "/m1", "all_scores/" + id_,
                                  "meta/versions", "all_matches/" + id_ + "x/m1"}) {
        auto r = Db("PUT", path + ".json", "1");
        EXPECT_EQ(r.status, 403u) << path;
    }
}

// A history is written and read only at or below its owner's own node: not through the parent,
// not through a child key that climbs out, not by another player; refused writes change nothing.
TEST_F(DatabaseTest, AMatchHistoryIsReachedOnlyThroughItsOwnersNode) {
    const std::string record = R"({"PlayerId":"","Opponent":"B","Result":2,"Color":1})";
    ASSERT_EQ(Db("PUT", History() + "/1700000000.json", record).status, 200u);
    auto other = DeviceLogin("device-2");
    const std::string otherTicket = other["SessionTicket"];
    const std::string otherHistory = "all_matches/" + other["PlayFabId"].get<std::string>();
    auto asOther = [&](const std::string& method, const std::string& path,
                       const std::string& body = "") {
        return Client().Send(method, "/db/" + path, body, {{"X-Authorization", otherTicket}});
    };
    EXPECT_EQ(asOther("GET", History() + ".json").status, 403u);
    EXPECT_EQ(asOther("DELETE", History() + "/1700000000.json").status, 403u);
    // A patch key may itself be a path, so this one aims at the first player's node from the
    // shared parent.
    EXPECT_EQ(asOther("PATCH", "all_matches.json", "{\"" + id_ + "/1\":" + record + "}").status,
              403u);
    // Here the patched node is the sender's own and the key tries to climb out of it. The key is
    // rejected as malformed, hence 400 and not 403.
    EXPECT_EQ(
        asOther("PATCH", otherHistory + ".json", "{\"../" + id_ + "/1\":" + record + "}").status,
        400u);
    // Even the owner may not write through the parent, although the key leads to their own node.
    EXPECT_EQ(Db("PATCH", "all_matches.json", "{\"" + id_ + "/2\":" + record + "}").status, 403u);
    // Comparing the whole history shows that the first record survived the delete and that neither
    // patch added a child.
    EXPECT_EQ(Db("GET", History() + ".json").Json(), (json{{"1700000000", json::parse(record)}}));
    EXPECT_EQ(asOther("GET", otherHistory + ".json").body, "null");
}

TEST_F(DatabaseTest, ValuesNestedTooDeeplyAreRefused) {
    // Makes arrays inside arrays, so a depth of 2 gives [[]]. The accepted 60 and the refused 100
    // place the limit somewhere between them.
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_EQ(Db("PUT", History() + "/m1.json", nested(60)).status, 200u);
    // The same deep value goes in by put, by patch and as a function argument, since each takes
    // its own body from the client. The second form hides the arrays inside an object.
    for (const std::string& body : {nested(100), "{\"a\":" + nested(100) + "}"}) {
        EXPECT_EQ(Db("PUT", History() + "/m2.json", body).status, 400u);
        EXPECT_EQ(Db("PATCH", History() + ".json", "{\"m2\":" + body + "}").status, 400u);
        auto call = Client().Send("POST", "/functions/updateScore", "{\"data\":" + body + "}",
                                  {{"X-Authorization", ticket_}});
        EXPECT_EQ(call.status, 400u);
        EXPECT_EQ(call.Json()["error"]["status"], "INVALID_ARGUMENT");
    }
    EXPECT_EQ(Db("GET", History() + "/m2.json").body, "null");
}

// Walks every row of the access table with the owner, another player and a path no row covers.
TEST_F(DatabaseTest, EveryPathIsReadAndWrittenOnlyAsTheAccessTableSays) {
    using server::db::Access;
    auto other = DeviceLogin("device-2")["PlayFabId"].get<std::string>();
    // Checks one path for reading, streaming and writing. The stream is tried just where reading
    // is refused, because it has to obey the same rule as a plain read.
    auto expect = [&](const std::string& path, bool read, bool write) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Db("GET", path + ".json").status, read ? 200u : 403u);
        if (!read)  // A refused stream is answered at once; an open one would wait here.
            EXPECT_EQ(Client()
                          .Send("GET", "/db/" + path + ".json", "",
                                {{"X-Authorization", ticket_}, {"Accept", "text/event-stream"}})
                          .status,
                      403u);
        EXPECT_EQ(Db("PUT", path + ".json", R"({"x":1})").status, write ? 200u : 403u);
    };
    // Goes through the server's own table, so a row added there is tested without a change here.
    for (const auto& rule : server::db::AccessRules()) {
        if (rule.read == Access::Owner) {
            // A row that the owner may read can still be closed to the owner's writes, so the two
            // rights are taken from the table separately.
            expect(rule.prefix + "/" + id_ + "/m1", true, rule.write == Access::Owner);
            expect(rule.prefix + "/" + other + "/m1", false, false);
            expect(rule.prefix + "/" + other, false, false);
            expect(rule.prefix + "/" + id_ + "x", false, false);
            expect(rule.prefix, false, false);
        } else {
            // Without an owner rule the id in the path gives no extra right: the prefix and the
            // child named after the player get the same answers.
            expect(rule.prefix, rule.read == Access::Everyone, rule.write == Access::Everyone);
            expect(rule.prefix + "/" + id_, rule.read == Access::Everyone,
                   rule.write == Access::Everyone);
        }
    }
    // With no row a path is closed both ways, so new data stays private until the table opens it.
    for (const char* closed : {"meta", "secret", "accounts/x", "meta/other"})
        expect(closed, false, false);
}

TEST_F(DatabaseTest, BadPathsQueriesAndBodiesAreRefused) {
    // Covers climbing, empty and dotted segments, a blank and a missing suffix. The escapes %2e%2e
    // stand for two dots and must fare no better than the plain ones. The status is 400 and not
    // 403, so the form of a path is judged before the right to it.
    const char* paths[] = {"a/../b.json", "..json",          "a//b.json",  "a/b",
                           "a b.json",    "a/%2e%2e/b.json", "a.b/c.json", ".json"};
    for (auto path : paths)
        EXPECT_EQ(Db("GET", path).status, 400u) << path;
    // %22 is an escaped quotation mark, as orderBy takes a JSON string; the first query fails for
    // lack of it. The others give a limit without an order, a number as a bound on keys, a
    // negative limit, both limits at once and an unknown parameter.
    const char* queries[] = {"?orderBy=score",
                             "?limitToFirst=2",
                             "?orderBy=%22$key%22&startAt=1",
                             "?orderBy=%22score%22&limitToFirst=-1",
                             "?orderBy=%22score%22&limitToFirst=1&limitToLast=1",
                             "?nonsense=1"};
    for (auto q : queries)
        EXPECT_EQ(Db("GET", std::string("all_scores.json") + q).status, 400u) << q;
    EXPECT_EQ(Db("PUT", History() + "/m1.json", "{broken").status, 400u);
    EXPECT_EQ(Db("PUT", History() + "/m1.json", R"({"bad key":1})").status, 400u);
    // A patch has to be an object, because its keys say which children to change.
    EXPECT_EQ(Db("PATCH", History() + "/m1.json", "[1,2]").status, 400u);
    EXPECT_EQ(Db("POST", History() + "/m1.json", "1").status, 405u);
    EXPECT_EQ(Db("GET", History() + ".json").body, "null");
}

TEST_F(DatabaseTest, QueriesOrderFilterAndLimit) {
    // Seeded through the history path, the one place a player writes directly.
    json games = {{"g1", {{"score", 30}, {"name", "c"}}},
                  {"g2", {{"score", 10}, {"name", "a"}}},
                  {"g3", {{"score", 20}, {"name", "b"}}},
                  {"g4", {{"name", "d"}}}};
    ASSERT_EQ(Db("PUT", History() + ".json", games.dump()).status, 200u);
    auto keys = [&](const std::string& query) {
        std::vector<std::string> out;
        auto r = Db("GET", History() + ".json?" + query);
        EXPECT_EQ(r.status, 200u) << query << " " << r.body;
        // The reply's member order is the query order.
        auto reply = nlohmann::ordered_json::parse(r.body);
        // ordered_json keeps the members as they arrived. Plain json would sort them by key and
        // hide a wrong order.
        for (auto it = reply.begin(); it != reply.end(); ++it)
            out.push_back(it.key());
        return out;
    };
    using V = std::vector<std::string>;
    // The child without a score comes first, then 10, 20 and 30.
    EXPECT_EQ(keys("orderBy=%22score%22"), (V{"g4", "g2", "g3", "g1"}));
    // The limit takes the end of the ordered list but does not reverse it.
    EXPECT_EQ(keys("orderBy=%22score%22&limitToLast=2"), (V{"g3", "g1"}));
    // Both bounds are inclusive: 20 and 30 remain, while 10 and the child without a score drop
    // out.
    EXPECT_EQ(keys("orderBy=%22score%22&startAt=15&endAt=30"), (V{"g3", "g1"}));
    EXPECT_EQ(keys("orderBy=%22score%22&equalTo=10"), (V{"g2"}));
    // The range from "b" holds g3, g1 and g4 by name; the limit is applied after it and cuts g4.
    EXPECT_EQ(keys("orderBy=%22name%22&startAt=%22b%22&limitToFirst=2"), (V{"g3", "g1"}));
    EXPECT_EQ(keys("orderBy=%22$key%22&endAt=%22g2%22"), (V{"g1", "g2"}));
}

TEST_F(DatabaseTest, ChangeStreamSendsTheValueThenEachChange) {
    EventStream stream(Client().Port(), "/db/" + History() + ".json", ticket_);
    ASSERT_EQ(stream.Status(), 200u);
    // The first event arrives without any write and gives the present value, null for an empty
    // history. Reading it first keeps it from being taken for the event of the write below.
    EXPECT_EQ(stream.Next(), (json{{"path", "/"}, {"data", nullptr}}));
    ASSERT_EQ(Db("PUT", History() + "/m1.json", R"({"result":1})").status, 200u);
    // The write was to a child, yet the event carries the whole value of the streamed node.
    EXPECT_EQ(stream.Next()["data"], (json{{"m1", {{"result", 1}}}}));
    ASSERT_EQ(Db("PUT", History() + ".json", R"({"m2":5})").status, 200u);
    EXPECT_EQ(stream.Next()["data"], (json{{"m2", 5}}));
    // A write elsewhere sends nothing.
    ASSERT_EQ(DeviceLogin("device-3").is_object(), true);
    // Next gives null when no event comes within the time allowed, so this waits 300 milliseconds
    // to show that there was none.
    EXPECT_TRUE(stream.Next(std::chrono::milliseconds(300)).is_null());
}

TEST_F(DatabaseTest, ChangeStreamSendsAnEventAfterAPatchOfItsPath) {
    ASSERT_EQ(Db("PUT", History() + "/m1.json", R"({"result":1})").status, 200u);
    EventStream stream(Client().Port(), "/db/" + History() + ".json", ticket_);
    ASSERT_EQ(stream.Status(), 200u);
    EXPECT_EQ(stream.Next()["data"], (json{{"m1", {{"result", 1}}}}));
    // A patch of the streamed path itself, then one below it: each sends the whole value.
    ASSERT_EQ(Db("PATCH", History() + ".json", R"({"m2":5,"m1/result":0})").status, 200u);
    EXPECT_EQ(stream.Next()["data"], (json{{"m1", {{"result", 0}}}, {"m2", 5}}));
    // Patching the child leaves its result of 0 in place and adds time, and the stream on the
    // parent still reports it.
    ASSERT_EQ(Db("PATCH", History() + "/m1.json", R"({"time":7})").status, 200u);
    EXPECT_EQ(stream.Next()["data"], (json{{"m1", {{"result", 0}, {"time", 7}}}, {"m2", 5}}));
}

TEST_F(DatabaseTest, StreamsAndReadsNeedTheLogin) {
    // An empty ticket gives 401 before access is considered; 403 is kept for a known player
    // without the right.
    EventStream stream(Client().Port(), "/db/meta/versions.json", "");
    EXPECT_EQ(stream.Status(), 401u);
    EXPECT_EQ(
        Client().Send("GET", "/db/meta/versions.json", "", {{"X-Authorization", "bogus"}}).status,
        401u);
    auto call = Client().Post("/functions/Echo", {{"data", json::object()}});
    EXPECT_EQ(call.status, 401u);
    EXPECT_EQ(call.Json()["error"]["status"], "UNAUTHENTICATED");
}

TEST_F(DatabaseTest, FunctionsActOnlyForTheCaller) {
    auto echo = Call("Echo", {{"ID", id_}, {"name", "x"}});
    ASSERT_EQ(echo.status, 200u) << echo.body;
    EXPECT_EQ(echo.Json()["result"]["name"], "x");
    auto spoofed = Call("Echo", {{"ID", "0000000000000000"}});
    EXPECT_EQ(spoofed.status, 403u);
    EXPECT_EQ(spoofed.Json()["error"]["status"], "PERMISSION_DENIED");
    // An ID of the wrong type is treated as not being the caller's, so it is 403 and not an
    // invalid argument.
    EXPECT_EQ(Call("Echo", {{"ID", 5}}).status, 403u);
    // The ID is the caller's own here, so the refusal is about the arguments that are left out.
    EXPECT_EQ(Call("UpdateScore", {{"ID", id_}}).Json()["error"]["status"], "INVALID_ARGUMENT");
    EXPECT_EQ(Call("NoSuchFunction", json::object()).Json()["error"]["status"], "NOT_FOUND");
    auto broken =
        Client().Send("POST", "/functions/Echo", "{broken", {{"X-Authorization", ticket_}});
    EXPECT_EQ(broken.Json()["error"]["status"], "INVALID_ARGUMENT");
}

}  // namespace
}  // namespace servertest
