/*
 * Reads and writes the named objects of an entity over HTTP and checks who may do so, with which
 * credential, and which bodies are refused. SetUp logs in one device, and the Get and Set helpers
 * put its session ticket and entity into their requests. Tests that need another entity, the
 * entity token or hand-written JSON build the request themselves.
 */
#include "ServerFixture.h"

namespace servertest {
namespace {

using nlohmann::json;

class ObjectsTest : public ServerTest {
  protected:
    // Ticket and entity come from the same login reply, so they belong to one player; a test that
    // mixes in another entity does so on purpose.
    void SetUp() override {
        ServerTest::SetUp();
        login_ = DeviceLogin("device-1");
        ticket_ = login_["SessionTicket"];
        entity_ = login_["EntityToken"]["Entity"];
    }
    Reply Get(bool escape = false) {
        return Client().Post("/Object/GetObjects", {{"Entity", entity_}, {"EscapeObject", escape}},
                             ticket_);
    }
    // The members of extra are merged into the top level of the body, beside Entity and Objects,
    // and replace a member of the same name.
    Reply Set(const json& objects, const json& extra = json::object()) {
        json body = {{"Entity", entity_}, {"Objects", objects}};
        body.update(extra);
        return Client().Post("/Object/SetObjects", body, ticket_);
    }

    json login_, entity_;
    std::string ticket_;
};

// Each inner list is a pair that starts with a string, so nlohmann::json builds an object here and
// not an array of arrays.
const json kStorage = {{"Achievements", {{"FirstWin", 1}}},
                       {"CurrentGameTurns", 12},
                       {"WinAllDifficultiesFlag", 3},
                       {"WinStreak", 2}};

TEST_F(ObjectsTest, StorageObjectRoundTrip) {
    auto empty = Get();
    ASSERT_EQ(empty.status, 200u) << empty.body;
    EXPECT_TRUE(empty.Json()["data"]["Objects"].empty());

    // The outer braces are the list and the next ones the object, so this sends an array of one,
    // answered by SetResults[0].
    auto set = Set({{{"ObjectName", "GeneralPlayFabStorage"}, {"DataObject", kStorage}}});
    ASSERT_EQ(set.status, 200u) << set.body;
    EXPECT_EQ(set.Json()["data"]["SetResults"][0]["SetResult"], "Created");

    auto got = Get().Json()["data"]["Objects"]["GeneralPlayFabStorage"];
    EXPECT_EQ(got["ObjectName"], "GeneralPlayFabStorage");
    EXPECT_EQ(got["DataObject"], kStorage);
    // With EscapeObject the content comes back as JSON text inside a string. It is parsed before
    // comparing, so key order and spacing do not matter.
    auto escaped = Get(true).Json()["data"]["Objects"]["GeneralPlayFabStorage"];
    EXPECT_EQ(json::parse(escaped["EscapedDataObject"].get<std::string>()), kStorage);

    // The escaped form writes too, and the same content again changes nothing.
    auto update =
        Set({{{"ObjectName", "GeneralPlayFabStorage"}, {"EscapedDataObject", kStorage.dump()}}});
    EXPECT_EQ(update.Json()["data"]["SetResults"][0]["SetResult"], "None");
    // A deletion goes through the same call, with DeleteObject in place of any content. Afterwards
    // the name is gone from the list.
    auto removed = Set({{{"ObjectName", "GeneralPlayFabStorage"}, {"DeleteObject", true}}});
    EXPECT_EQ(removed.Json()["data"]["SetResults"][0]["SetResult"], "Deleted");
    EXPECT_TRUE(Get().Json()["data"]["Objects"].empty());
}

TEST_F(ObjectsTest, AnotherEntityIsNeitherReadNorWritten) {
    // The entity is that of device-2 while ticket_ still belongs to device-1, so both calls below
    // carry a valid ticket for the wrong entity.
    auto other = DeviceLogin("device-2")["EntityToken"]["Entity"];
    auto read = Client().Post("/Object/GetObjects", {{"Entity", other}}, ticket_);
    EXPECT_EQ(Error(read), "NotAuthorized");
    EXPECT_EQ(read.status, 403u);
    auto write = Client().Post(
        "/Object/SetObjects",
        {{"Entity", other},
         {"Objects", {{{"ObjectName", "GeneralPlayFabStorage"}, {"DataObject", kStorage}}}}},
        ticket_);
    EXPECT_EQ(Error(write), "NotAuthorized");
}

TEST_F(ObjectsTest, EntityTokenIsTakenOnlyByTheEntityOperations) {
    const std::string token = login_["EntityToken"]["EntityToken"];
    // Sends the entity token alone, without the session ticket, so a reply depends on that header
    // only.
    auto send = [&](const std::string& target, const json& body) {
        return Client().Send("POST", target, body.dump(),
                             {{"Content-Type", "application/json"}, {"X-EntityToken", token}});
    };
    EXPECT_EQ(send("/Object/GetObjects", {{"Entity", entity_}}).status, 200u);
    EXPECT_EQ(Error(send("/Client/GetAccountInfo", json::object())), "NotAuthenticated");
    EXPECT_EQ(Error(send("/Client/ExecuteCloudScript", {{"FunctionName", "x"}})),
              "NotAuthenticated");
    auto db = Client().Send("GET", "/db/all_scores.json", "", {{"X-EntityToken", token}});
    EXPECT_EQ(db.status, 401u);
}

TEST_F(ObjectsTest, BodiesNestedTooDeeplyAreInvalidParams) {
    // The brackets balance, so the text is well-formed JSON and only its depth of 100 can be the
    // reason for a refusal.
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    auto login =
        Client().Send("POST", "/Client/LoginWithAndroidDeviceID",
                      R"({"AndroidDeviceId":"device-1","CreateAccount":true,"Extra":)" + deep + "}",
                      {{"Content-Type", "application/json"}});
    EXPECT_EQ(Error(login), "InvalidParams");
    // Here the nesting sits inside a string. The request body itself is shallow, so the limit has
    // to hold when the escaped text is parsed as well.
    auto set = Set({{{"ObjectName", "GeneralPlayFabStorage"},
                     {"EscapedDataObject", R"({"a":)" + deep + "}"}}});
    EXPECT_EQ(Error(set), "InvalidParams");
}

TEST_F(ObjectsTest, BadObjectsAreRefusedWholeAndChangeNothing) {
    // One good object is stored first, so that the end of the test can tell "nothing changed" from
    // "nothing there".
    ASSERT_EQ(Set({{{"ObjectName", "GeneralPlayFabStorage"}, {"DataObject", kStorage}}}).status,
              200u);
    // The third case pairs a valid object A with a bad name, and the list must be refused as a
    // whole, so A may not appear at the end. The others are an empty list, a value that is no
    // list, broken escaped JSON, an entry without content, a name given twice and a
    // 40000-character value.
    const json bad[] = {
        json::array(),
        json("not a list"),
        {{{"ObjectName", "A"}, {"DataObject", 1}},
         {{"ObjectName", "bad name!"}, {"DataObject", 1}}},
        {{{"ObjectName", "GeneralPlayFabStorage"}, {"EscapedDataObject", "{broken"}}},
        {{{"ObjectName", "GeneralPlayFabStorage"}}},
        {{{"ObjectName", "Twice"}, {"DataObject", 1}},
         {{"ObjectName", "Twice"}, {"DataObject", 2}}},
        {{{"ObjectName", "Big"}, {"DataObject", std::string(40000, 'x')}}},
    };
    for (auto& objects : bad) {
        auto r = Set(objects);
        EXPECT_EQ(Error(r), "InvalidParams") << objects.dump().substr(0, 80);
    }
    // The object itself is valid. Only the expected version 0 is out of date, since the write at
    // the top has already been stored.
    auto stale = Set({{{"ObjectName", "A"}, {"DataObject", 1}}}, {{"ExpectedProfileVersion", 0}});
    EXPECT_EQ(Error(stale), "ConcurrentEditError");
    auto objects = Get().Json()["data"]["Objects"];
    EXPECT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects["GeneralPlayFabStorage"]["DataObject"], kStorage);
}

}  // namespace
}  // namespace servertest
