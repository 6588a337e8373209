/*
 * Drives a running server over HTTP and checks what a client sees: assets, refused requests,
 * persistence, armed faults, rate limits and many open connections. Most tests log a device in,
 * take the session ticket from the reply and send it with later calls. Where the exact bytes
 * matter, the request is written by hand and the reply is read as text. Tests of refused or failed
 * calls end by reading the account again, because an error status alone does not prove that
 * nothing was written.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "ServerFixture.h"

namespace servertest {
namespace {

using nlohmann::json;

TEST_F(ServerTest, HealthAndAssets) {
    auto health = Client().Send("GET", "/health");
    EXPECT_EQ(health.status, 200u);
    EXPECT_EQ(health.Json()["status"], "OK");

    std::filesystem::create_directories(dir_ / "assets" / "games");
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the server is asked for it.
    std::ofstream(dir_ / "assets" / "games" / "list.json") << R"({"games":[]})";
    // This file sits beside the assets folder, one level above what may be served. The first three
    // targets below try to reach it.
    std::ofstream(dir_ / "secret.txt") << "outside";
    auto file = Client().Send("GET", "/assets/games/list.json");
    EXPECT_EQ(file.status, 200u);
    EXPECT_EQ(file.body, R"({"games":[]})");
    EXPECT_EQ(file.headers["Content-Type"], "application/json");
    EXPECT_EQ(Client().Send("GET", "/assets/games/none.json").status, 404u);
    for (auto target : {"/assets/../secret.txt", "/assets/games/../../secret.txt",
                        "/assets/%2e%2e/secret.txt", "/assets/.hidden", "/assets//etc/passwd"}) {
        // The request is written out by hand so that the target goes out exactly as listed, with
        // its dots, escapes and double slash.
        auto raw = Client().Raw(std::string("GET ") + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
        // "HTTP/1.1 " is nine characters long, so the three from index 9 are the status code.
        EXPECT_EQ(raw.substr(9, 3), "400") << target;
        EXPECT_EQ(raw.find("outside"), std::string::npos);
    }
}

// A missing ticket and an unknown one must get the same answer. The body is an empty object, so
// the ticket has to be checked before the parameters: otherwise an operation could complain about
// a missing field instead.
TEST_F(ServerTest, EveryCallButTheLoginsNeedsAValidTicket) {
    const char* operations[] = {"/Client/GetAccountInfo",
                                "/Client/GetPlayerProfile",
                                "/Client/AddUsernamePassword",
                                "/Client/UpdateUserTitleDisplayName",
                                "/Client/LinkAndroidDeviceID",
                                "/Client/UnlinkAndroidDeviceID",
                                "/Object/GetObjects",
                                "/Object/SetObjects",
                                "/CloudScript/ExecuteFunction",
                                "/Client/GetFriendsList",
                                "/Match/CreateMatchmakingTicket"};
    for (auto op : operations)
        for (std::string ticket : {"", "not-a-ticket"}) {
            auto r = Client().Post(op, json::object(), ticket);
            EXPECT_EQ(r.status, 401u) << op;
            EXPECT_EQ(Error(r), "NotAuthenticated") << op;
            EXPECT_EQ(r.Json()["errorCode"], 1074);
        }
}

TEST_F(ServerTest, BadRequestsGetTheirErrorAndChangeNothing) {
    auto login = DeviceLogin("device-1");
    std::string ticket = login["SessionTicket"];
    // Sends the valid ticket with each case, so a refusal comes from the operation, the body or
    // the content type and not from a missing login.
    auto post = [&](const std::string& op, const std::string& body,
                    const std::string& type = "application/json") {
        return Client().Send("POST", op, body,
                             {{"Content-Type", type}, {"X-Authorization", ticket}});
    };
    // The table separates similar refusals: an unknown operation is 404, an unknown function name
    // inside a known operation is 400, and a name the server recognises but does not carry out is
    // 501.
    struct Case {
        const char* op;
        std::string body;
        unsigned status;
        const char* error;
    } cases[] = {
        {"/Client/UpdateUserTitleDisplayName", "{broken", 400, "InvalidParams"},
        {"/Client/UpdateUserTitleDisplayName", "[1,2]", 400, "InvalidParams"},
        {"/Client/UpdateUserTitleDisplayName", R"({"DisplayName":12345})", 400, "InvalidParams"},
        {"/Client/UpdateUserTitleDisplayName", "{}", 400, "InvalidParams"},
        {"/Client/LoginWithAndroidDeviceID", R"({"AndroidDeviceId":true})", 400, "InvalidParams"},
        {"/Client/LoginWithAndroidDeviceID", R"({"AndroidDeviceId":"d","CreateAccount":"yes"})",
         400, "InvalidParams"},
        {"/Client/NoSuchOperation", "{}", 404, "InvalidRequest"},
        {"/CloudScript/ExecuteFunction", R"({"FunctionName":"NoSuchFunction"})", 400,
         "InvalidParams"},
        {"/CloudScript/ExecuteFunction", R"({"FunctionName":"SetInAppTimeStatistic"})", 501,
         "NotImplemented"},
        {"/Client/LoginWithGoogleAccount", "{}", 501, "NotImplemented"},
    };
    for (auto& c : cases) {
        auto r = post(c.op, c.body);
        EXPECT_EQ(r.status, c.status) << c.op << " " << c.body;
        EXPECT_EQ(Error(r), c.error) << c.op << " " << c.body;
    }
    // The body and ticket are good here; only the content type is wrong.
    EXPECT_EQ(Error(post("/Client/GetAccountInfo", "{}", "text/plain")), "InvalidContentType");
    // The path exists but takes another method, so the answer is 405 where an unknown path gets
    // 404.
    EXPECT_EQ(
        Client().Send("GET", "/Client/GetAccountInfo", "", {{"X-Authorization", ticket}}).status,
        405u);
    EXPECT_EQ(Client().Send("GET", "/nowhere").status, 404u);

    // Too large: refused before anything runs, and the connection is closed.
    json big = {{"DisplayName", std::string(70 * 1024, 'x')}};
    // The name is 71,680 characters and the JSON around it adds 18, so the body is 71,698 bytes.
    auto body = big.dump();
    auto raw = Client().Raw(
        "POST /Client/UpdateUserTitleDisplayName HTTP/1.1\r\nHost: x\r\n"
        "Content-Type: application/json\r\nX-Authorization: " +
        ticket + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(raw.substr(9, 3), "413");
    // Even a first line that is not HTTP gets a proper 400 reply rather than a silent close.
    EXPECT_EQ(Client().Raw("NOT HTTP AT ALL\r\n\r\n").substr(9, 3), "400");

    // The account began without a display name and several refused calls tried to set one. Its
    // absence shows that none of them got through, and the same ticket still works.
    auto info = Client().Post("/Client/GetAccountInfo", json::object(), ticket).Json();
    EXPECT_FALSE(info["data"]["AccountInfo"]["TitleInfo"].contains("DisplayName"));
}

TEST_F(ServerTest, ClientWaitingForContinueIsAnsweredAtOnce) {
    std::string body = R"({"AndroidDeviceId":"device-1","CreateAccount":true})";
    auto head =
        "POST /Client/LoginWithAndroidDeviceID HTTP/1.1\r\nHost: x\r\n"
        "Content-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n";
    // Only the head is sent. The server has to answer with the interim reply while the body is
    // still outstanding, or a client that waits for it would stall.
    auto interim = Client().Raw(head, std::chrono::milliseconds(500));
    EXPECT_EQ(interim.rfind("HTTP/1.1 100 Continue\r\n\r\n", 0), 0u) << interim;
    auto whole = Client().Raw(head + body);
    // The final status is searched for anywhere in the text, because the interim reply may come
    // before it.
    EXPECT_NE(whole.find("HTTP/1.1 200 OK"), std::string::npos) << whole;
}

TEST_F(ServerTest, RestartKeepsAccountsObjectsTicketsAndData) {
    auto login = DeviceLogin("device-1");
    std::string ticket = login["SessionTicket"];
    auto entity = login["EntityToken"]["Entity"];
    ASSERT_EQ(
        Client()
            .Post(
                "/Object/SetObjects",
                {{"Entity", entity},
                 {"Objects",
                  {{{"ObjectName", "GeneralPlayFabStorage"}, {"DataObject", {{"WinStreak", 4}}}}}}},
                ticket)
            .status,
        200u);
    // The path holds the player's own id, and the stored value is the bare JSON number 7.
    std::string history = "/db/all_matches/" + login["PlayFabId"].get<std::string>() + "/m1.json";
    ASSERT_EQ(Client().Send("PUT", history, "7", {{"X-Authorization", ticket}}).status, 200u);

    Restart();
    // This login may create accounts, so a lost account would be silently replaced. The unchanged
    // id and a false NewlyCreated rule that out.
    auto again = DeviceLogin("device-1");
    EXPECT_EQ(again["PlayFabId"], login["PlayFabId"]);
    EXPECT_FALSE(again["NewlyCreated"].get<bool>());
    // Uses the ticket issued before the restart, so the session must have been stored and not just
    // held in memory.
    auto objects = Client().Post("/Object/GetObjects", {{"Entity", entity}}, ticket);
    ASSERT_EQ(objects.status, 200u) << objects.body;
    EXPECT_EQ(objects.Json()["data"]["Objects"]["GeneralPlayFabStorage"]["DataObject"]["WinStreak"],
              4);
    EXPECT_EQ(Client().Send("GET", history, "", {{"X-Authorization", ticket}}).body, "7");
}

TEST_F(ServerTest, FaultSwitchFailsTheNextCallsAndChangesNothing) {
    auto login = DeviceLogin("device-1");
    std::string ticket = login["SessionTicket"];
    // Arms the switch directly on the server object. Two calls use up the count, so the account
    // read after the loop succeeds and can show that the name was not set.
    server_->FailNextCalls(2);
    for (int i = 0; i < 2; ++i) {
        auto r = Client().Post("/Client/UpdateUserTitleDisplayName", {{"DisplayName", "Failing"}},
                               ticket);
        EXPECT_EQ(r.status, 503u);
        EXPECT_EQ(Error(r), "DownstreamServiceUnavailable");
        EXPECT_EQ(r.Json()["errorCode"], 1127);
    }
    auto info = Client().Post("/Client/GetAccountInfo", json::object(), ticket).Json();
    EXPECT_FALSE(info["data"]["AccountInfo"]["TitleInfo"].contains("DisplayName"));

    // Over HTTP, as a test of a separate process would arm it; /health is never failed.
    auto arm = Client().Post(
        "/test/fault",
        {{"Count", 1}, {"Status", 500}, {"Error", "UnknownError"}, {"ErrorCode", 1039}});
    ASSERT_EQ(arm.status, 200u);
    // Made while one failure is armed: it succeeds and does not use up the count, which the next
    // call then does.
    EXPECT_EQ(Client().Send("GET", "/health").status, 200u);
    auto failed = Client().Post("/Client/GetAccountInfo", json::object(), ticket);
    EXPECT_EQ(failed.status, 500u);
    EXPECT_EQ(failed.Json()["errorCode"], 1039);
    // The count was one, so the same call works again.
    EXPECT_EQ(Client().Post("/Client/GetAccountInfo", json::object(), ticket).status, 200u);
}

class LimitedServerTest : public ServerTest {
  protected:
    // Keeps the base settings, including the folder, and lowers just the limits. The base allows
    // 1000 password calls a second so that other tests do not run into them.
    server::ServerOptions Options() override {
        auto o = ServerTest::Options();
        o.callsPerSecond = 1;  // bursts of 2
        o.passwordCallsPerSecond = 0.5;
        o.testFaults = false;
        return o;
    }
};

TEST_F(LimitedServerTest, CallsBeyondTheRateAreRefusedForAWhile) {
    std::string ticket = DeviceLogin("device-1")["SessionTicket"];
    // With a burst of 2, the first two calls pass and the next two are refused. They have to
    // follow each other quickly, since the allowance grows back at one call a second.
    std::vector<unsigned> statuses;
    for (int i = 0; i < 4; ++i)
        statuses.push_back(Client().Post("/Client/GetAccountInfo", json::object(), ticket).status);
    EXPECT_EQ(statuses, (std::vector<unsigned>{200, 200, 429, 429}));
    // Counts refusals by adding each comparison as 0 or 1. Password logins have a limit of their
    // own: the first two attempts are let through to the login and fail there with a different
    // error, and the last two are stopped by the limit.
    int refused = 0;
    for (int i = 0; i < 4; ++i)
        refused += Error(Client().Post("/Client/LoginWithPlayFab",
                                       {{"Username", "nobody"}, {"Password", "secret12"}})) ==
                   "APIClientRequestRateLimitExceeded";
    EXPECT_EQ(refused, 2);
    // Without --test-faults there is no fault switch.
    EXPECT_EQ(Client().Post("/test/fault", {{"Count", 1}}).status, 404u);
}

// The server runs with two threads, so if a silent connection occupied a thread, two of these 500
// would be enough to stop it. Client and server share this process, so each accepted connection
// takes two descriptors, about 1,000 in all, and the open file limit has to allow that.
TEST_F(ServerTest, ManyIdleKeepAliveConnectionsDoNotBlockService) {
    std::vector<int> idle;
    for (int i = 0; i < 500; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(Client().Port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The socket connects and then sends nothing, which leaves the server waiting for a
        // request.
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        idle.push_back(fd);
    }
    EXPECT_EQ(Client().Send("GET", "/health").status, 200u);
    EXPECT_EQ(DeviceLogin("device-1")["NewlyCreated"], true);
    // Closed only after the checks, so all 500 were still open while the health call and the login
    // were answered.
    for (int fd : idle)
        ::close(fd);
}

}  // namespace
}  // namespace servertest
