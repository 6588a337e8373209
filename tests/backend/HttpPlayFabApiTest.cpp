/*
 * Checks the commands' JSON bodies and the reading of replies, with the test itself playing the
 * title service. A command goes into the queue, the test inspects the request waiting in the fake
 * transport, answers it and then looks at what the callbacks, the api's context or the log
 * received. Requests have to be inspected before they are answered, since answering removes them.
 * Tests that need an entity log in first through the shared helper.
 */
#include <gtest/gtest.h>

#include "FakeTitleService.h"
#include "backend/AccountCommands.h"
#include "backend/CastHelper.h"
#include "backend/CloudScriptCommands.h"
#include "backend/MatchmakingCommands.h"
#include "backend/StorageCommands.h"
#include "rules/RuleSet.h"

namespace backend::testing {
namespace {

using nlohmann::json;

// Adds a login that is complete when it returns: the reply is given by hand and handled on the
// spot. It supplies both a session ticket and an entity, and the storage test relies on the
// entity's id "E1" turning up in its request.
struct TitleClient : QueueFixture {
    void LogIn() {
        auto login = std::make_shared<DeviceLogin>();
        login->DeviceId = "device-1";
        service.Request(login);
        transport.Ok({{"PlayFabId", "P1"},
                      {"SessionTicket", "ticket-1"},
                      {"EntityToken",
                       {{"Entity", {{"Id", "E1"}, {"Type", "title_player_account"}}},
                        {"EntityToken", "entity-token"}}}});
    }
};

// Follows the session ticket from the login reply into the next request. Before the login the
// header must be empty, which `Header` also reports when it is absent. The login reply here has no
// entity part, and the session must still work for a call that needs the ticket only.
TEST_F(TitleClient, LoginSendsTitleAndDeviceAndLaterCallsCarryTheTicket) {
    auto login = std::make_shared<DeviceLogin>();
    login->DeviceId = "device-1";
    login->DeviceModel = "Desk";
    login->OperatingSystem = "Linux";
    service.Request(login);
    // This reference ends with the Ok below, which takes the call out of the queue. That is why
    // the body is copied out first and later checks call Next again.
    auto& call = transport.Next();
    EXPECT_EQ(call.request.url, "http://title.test/Client/LoginWithAndroidDeviceID");
    EXPECT_EQ(call.request.timeout, std::chrono::milliseconds(5000));
    EXPECT_EQ(call.Header("X-Authorization"), "");
    const json body = call.Body();
    EXPECT_EQ(body["TitleId"], "T1TLE");
    EXPECT_EQ(body["AndroidDeviceId"], "device-1");
    EXPECT_EQ(body["AndroidDevice"], "Desk");
    EXPECT_EQ(body["OS"], "Linux");
    EXPECT_EQ(body["CreateAccount"], true);
    EXPECT_EQ(body["InfoRequestParameters"]["GetPlayerProfile"], true);
    EXPECT_EQ(body["InfoRequestParameters"]["GetUserAccountInfo"], true);
    transport.Ok({{"PlayFabId", "P1"}, {"SessionTicket", "ticket-1"}});
    EXPECT_EQ(api.GetAuthenticationContext().PlayFabId, "P1");

    auto name = std::make_shared<UpdateName>();
    name->Name = "Jürgen";
    service.Request(name);
    EXPECT_EQ(transport.Next().Header("X-Authorization"), "ticket-1");
    EXPECT_EQ(transport.Next().Body()["DisplayName"], "Jürgen");
}

// Traces each field of an error reply into the PlayFabError: the number 1003 selects the enum
// value, while the names, the HTTP code and the message are carried over. The report made from it
// must name the path called but must not contain the password that was sent.
TEST_F(TitleClient, ErrorEnvelopeBecomesThePlayFabError) {
    auto login = std::make_shared<LoginWithPlayFab>();
    login->Email = "a@b.c";
    login->Username = "ignored";
    login->Password = "secret";
    PlayFabError seen;
    login->UserErrorCallback = [&](const PlayFabError& e, bool) { seen = e; };
    service.Request(login);
    EXPECT_EQ(transport.NextPath(), "/Client/LoginWithEmailAddress");  // e-mail wins
    transport.Answer(401, json{{"code", 401},
                               {"status", "Unauthorized"},
                               {"error", "InvalidUsernameOrPassword"},
                               {"errorCode", 1003},
                               {"errorMessage", "Invalid e-mail or password"},
                               {"errorDetails", {{"Password", "wrong"}}}}
                              .dump());
    EXPECT_EQ(seen.Error, PlayFabErrorCode::InvalidUsernameOrPassword);
    EXPECT_EQ(seen.ErrorName, "InvalidUsernameOrPassword");
    EXPECT_EQ(seen.HttpCode, 401);
    EXPECT_EQ(seen.HttpStatus, "Unauthorized");
    EXPECT_EQ(seen.ErrorMessage, "Invalid e-mail or password");
    const std::string report = seen.GenerateErrorReport();
    EXPECT_NE(report.find("/Client/LoginWithEmailAddress"), std::string::npos);
    EXPECT_EQ(report.find("secret"), std::string::npos);
}

// When a reply has no usable envelope the HTTP status decides: 502 and 429 get codes of their own,
// 404 falls to UnknownError. The last case is well-formed JSON with status 200, but its PlayFabId
// is a number where a string belongs, and this must also end as an error and not as a login.
TEST_F(TitleClient, UnreadableRepliesAreClassified) {
    struct Case {
        int status;
        const char* body;
        PlayFabErrorCode code;
    };
    const Case cases[] = {
        {502, "<html>Bad gateway</html>", PlayFabErrorCode::DownstreamServiceUnavailable},
        {429, "slow down", PlayFabErrorCode::APIClientRequestRateLimitExceeded},
        {404, "not here", PlayFabErrorCode::UnknownError},
        {200, "{\"code\":200,\"data\":{\"PlayFabId\":42}}", PlayFabErrorCode::UnknownError},
    };
    for (const auto& c : cases) {
        auto login = std::make_shared<LoginWithPlayFab>();
        login->Username = "user";
        login->Password = "secret";
        PlayFabError seen;
        login->UserErrorCallback = [&](const PlayFabError& e, bool) { seen = e; };
        service.Request(login);
        transport.Answer(c.status, c.body);
        EXPECT_EQ(seen.Error, c.code) << c.body;
        timers.Update(1000);  // let a retried one run out of the way
        // Some of these codes make the queue send the login again after a pause, which the clock
        // jump above skips. Answering whatever is out with a success leaves the transport empty
        // for the next case, and ends the command before `seen`, which its callback refers to,
        // goes out of scope.
        while (!transport.calls.empty())
            transport.Ok({{"PlayFabId", "P"}});
    }
}

TEST_F(TitleClient, StorageRoundTripAndEmptyForANewPlayer) {
    LogIn();
    std::vector<AchievementStorageObject> got;
    auto read = std::make_shared<GetStorage>([&](AchievementStorageObject o) { got.push_back(o); });
    service.Request(read);
    EXPECT_EQ(transport.NextPath(), "/Object/GetObjects");
    EXPECT_EQ(transport.Next().Body()["Entity"]["Id"], "E1");
    EXPECT_EQ(transport.Next().Body()["EscapeObject"], true);
    // A new player has no stored object at all. The missing key counts as a default record, so the
    // callback still runs once.
    transport.Ok({{"Objects", json::object()}});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], AchievementStorageObject{});

    AchievementStorageObject stored;
    stored.Achievements = {{"FirstWin", 1}, {"Streak5", 3}};
    stored.WinStreak = 4;
    service.Request(std::make_shared<SetStorage>(stored));
    const json set = transport.Next().Body();
    EXPECT_EQ(set["Objects"][0]["ObjectName"], "GeneralPlayFabStorage");
    // The text written by SetStorage is kept and served back to GetStorage below. The test so
    // proves that the two agree with each other without fixing the format of the text.
    const std::string text = set["Objects"][0]["EscapedDataObject"];
    transport.Ok();

    service.Request(
        std::make_shared<GetStorage>([&](AchievementStorageObject o) { got.push_back(o); }));
    transport.Ok({{"Objects",
                   {{"GeneralPlayFabStorage",
                     {{"ObjectName", "GeneralPlayFabStorage"}, {"EscapedDataObject", text}}}}}});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], stored);

    // A stored text that cannot be read is reported, not replaced by an empty record.
    service.Request(
        std::make_shared<GetStorage>([&](AchievementStorageObject o) { got.push_back(o); }));
    transport.Ok({{"Objects", {{"GeneralPlayFabStorage", {{"EscapedDataObject", "{broken"}}}}}});
    EXPECT_EQ(got.size(), 2u);
    EXPECT_TRUE(log.Has(engine::LogLevel::Error, "Stored object unreadable"));
}

// The queue name is taken from the active rule set when a request is built, not stored with the
// ticket: Brazilian gives LiveQueue001 and English LiveQueue002. Changing the rule set between
// AddTicket and GetTicket therefore changes the queue that is asked, even for the same player.
TEST_F(TitleClient, MatchmakingFollowsTheActiveRuleSet) {
    LogIn();
    auto& rulesData = rules::RulesData::Instance();
    rulesData.activeRuleSet = rules::RuleSet::Brazilian;
    auto add = std::make_shared<AddTicket>();
    add->EntityId = "E1";
    add->EntityType = "title_player_account";
    service.Request(add);
    json body = transport.Next().Body();
    EXPECT_EQ(body["QueueName"], "LiveQueue001");
    EXPECT_EQ(body["GiveUpAfterSeconds"], 30);
    EXPECT_EQ(body["Creator"]["Entity"]["Id"], "E1");
    transport.Ok({{"TicketId", "T-1"}});
    rulesData.activeRuleSet = rules::RuleSet::English;
    auto get = std::make_shared<GetTicket>();
    get->TicketID = "T-1";
    std::shared_ptr<GetMatchmakingTicketResult> status;
    get->UserSuccess = [&](const PlayFabCommand::Result& r) {
        status = CastHelper::Get<GetMatchmakingTicketResult>(r);
    };
    service.Request(get);
    EXPECT_EQ(transport.Next().Body()["QueueName"], "LiveQueue002");
    transport.Ok({{"Status", "Matched"}, {"MatchId", "M-9"}});
    ASSERT_TRUE(status);
    EXPECT_EQ(status->MatchId, "M-9");
    // RulesData is one shared instance for the whole process, so the rule set is put back for the
    // tests that follow.
    rulesData.activeRuleSet = rules::RuleSet::Brazilian;
}

TEST_F(TitleClient, CloudFunctionCarriesItsParameter) {
    LogIn();
    auto call = std::make_shared<CloudScript>();
    call->MethodName = CloudFunctions::MATCH_LEAVE;
    call->MethodParameter = {{"MatchID", "M-9"}, {"Ended", "1"}};
    bool left = false;
    call->UserSuccess = [&](const PlayFabCommand::Result& r) {
        // GetResult looks up "result" inside the reply's FunctionResult, so `left` turns true only
        // if the value was found there.
        left = CastHelper::GetResult(r, "result");
    };
    service.Request(call);
    const json body = transport.Next().Body();
    EXPECT_EQ(transport.NextPath(), "/CloudScript/ExecuteFunction");
    EXPECT_EQ(body["FunctionName"], "MatchLeave");
    EXPECT_EQ(body["FunctionParameter"]["Ended"], "1");
    transport.Ok({{"FunctionName", "MatchLeave"}, {"FunctionResult", {{"result", true}}}});
    EXPECT_TRUE(left);
}

// The server says a retried write was applied but its answer was lost: a call that answers
// nothing is done; one whose answer the game reads fails for good (sent again it stays lost).
TEST_F(TitleClient, AWriteAppliedWithItsAnswerLostEndsTheCommand) {
    LogIn();
    bool stored = false;
    auto set = std::make_shared<SetStorage>(AchievementStorageObject{});
    set->UserSuccess = [&](const PlayFabCommand::Result&) { stored = true; };
    service.Request(set);
    EXPECT_FALSE(transport.Next().Header("X-Request-Id").empty());
    transport.Fail(1510, "RequestAlreadyApplied", 409);
    // SetStorage has no answer to read, so the 409 reply runs its success callback although it
    // came as an error.
    EXPECT_TRUE(stored);

    std::vector<std::string> failures;
    auto call = std::make_shared<CloudScript>();
    call->MethodName = CloudFunctions::MATCH_LEAVE;
    call->UserErrorCallback = [&](const PlayFabError& e, bool retry) {
        failures.push_back(std::string(ErrorCodeName(e.Error)) + (retry ? ":retry" : ":final"));
    };
    service.Request(call);
    transport.Fail(1510, "RequestAlreadyApplied", 409);
    // Exactly one entry, marked final, shows that the cloud call was not put up for a retry. The
    // empty queue below shows that it no longer blocks later commands.
    EXPECT_EQ(failures, std::vector<std::string>{"RequestAlreadyApplied:final"});
    EXPECT_TRUE(service.Queue().Empty());
}

}  // namespace
}  // namespace backend::testing
