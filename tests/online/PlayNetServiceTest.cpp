/*
 * Drives the match service from the queue or a friend match through preparation, waiting and play
 * to the end, by answering its requests one at a time. Tests compare the request sent, the
 * simulated time until the next one and the exact order of raised events. RunMatch clears the
 * events, so tests that begin with it list only what happens afterwards. The last test needs no
 * fixture and checks time parsing and change detection on the shared records that the polls bring
 * in.
 */
#include <gtest/gtest.h>

#include "NetFixture.h"
#include "backend/PlayFabExceptions.h"
#include "online/OnlineMatchLink.h"
#include "rules/Checkers.h"

namespace online::testing {
namespace {

using Events = std::vector<std::string>;

// The first poll waits longer than the later ones, 6 s against 5 s. The tolerance of 0.06 is just
// above one timer step of 0.05 s.
TEST_F(NetFixture, TicketPollsAfterSixSecondsThenEveryFiveUntilMatched) {
    net.StartMatchmaking();
    ASSERT_EQ(Next(), "/Match/CreateMatchmakingTicket");
    const json ticket = Sent();
    EXPECT_EQ(ticket["QueueName"], "LiveQueue001");
    EXPECT_EQ(ticket["GiveUpAfterSeconds"], 30);
    EXPECT_EQ(ticket["Creator"]["Entity"]["Id"], "E-ME");
    transport.Ok({{"TicketId", "T1"}});
    EXPECT_EQ(events, Events{"mm:Searching"});
    EXPECT_NEAR(UntilRequest(), 6.0, 0.06);
    ASSERT_EQ(Next(), "/Match/GetMatchmakingTicket");
    EXPECT_EQ(Sent()["TicketId"], "T1");
    transport.Ok({{"Status", "WaitingForMatch"}});
    EXPECT_NEAR(UntilRequest(), 5.0, 0.06);
    transport.Ok({{"Status", "Matched"}, {"MatchId", "M1"}});
    EXPECT_EQ(events, (Events{"mm:Searching", "mm:Found", "match:Preparing"}));
    ASSERT_EQ(Next(), "/CloudScript/ExecuteFunction");
    EXPECT_EQ(Sent()["FunctionName"], "PrepareMatchSafe");
    EXPECT_EQ(Sent()["FunctionParameter"], (json{{"MatchID", "M1"}}));
    EXPECT_TRUE(log.Has("Match found"));
}

// Polls are about 1.4 s apart while the partner is missing. Once both are members the opponent's
// profile is fetched, and from then on the pause is 3.6 s and the members are no longer asked for.
TEST_F(NetFixture, DataPollsEveryOneAndAHalfSecondsWhileWaitingThenEveryThreePointSix) {
    PrepareQuickMatch();
    EXPECT_TRUE(log.Has("Game Ready -> waiting for other player"));
    ASSERT_EQ(Next(), "/Client/GetSharedGroupData");
    EXPECT_EQ(Sent(), (json{{"SharedGroupId", "M1"}, {"GetMembers", true}}));
    Group(Records({{"StartPlayer", "ME"}}), {"ME"});
    EXPECT_NEAR(UntilRequest(), 1.4, 0.06);
    Group(Records(StartRecords("OPP")), {"ME", "OPP"});
    ASSERT_EQ(Next(), "/Client/GetPlayerProfile");
    EXPECT_EQ(Sent()["PlayFabId"], "OPP");
    transport.Ok({{"PlayerProfile", {{"PlayerId", "OPP"}, {"DisplayName", "Rival"}}}});
    EXPECT_NEAR(UntilRequest(), 3.6, 0.06);
    EXPECT_EQ(Sent()["GetMembers"], false);
    Group(Records(StartRecords("OPP")));
    EXPECT_TRUE(log.Has("Data received -> start game"));
    EXPECT_NEAR(UntilRequest(), 3.6, 0.06);
    EXPECT_EQ(events, (Events{"mm:Searching", "mm:Found", "match:Preparing", "match:Waiting",
                              "enemy:OPP/Rival", "match:Running", "data"}));
    EXPECT_EQ(net.GetEnemyName(), "Rival");
    EXPECT_EQ(net.GetDataValue("StartPlayer"), "OPP");
}

TEST_F(NetFixture, ATicketTheServerGaveUpIsATimeoutAndTheServiceIsIdle) {
    Search();
    UntilRequest();
    transport.Ok({{"Status", "Canceled"}});
    EXPECT_TRUE(log.Has("Matchmaking was canceled by server"));
    EXPECT_EQ(events.back(), "mm:Timout");
    EXPECT_FALSE(net.HasActiveRequest());
    // The event carries the reason, but the state is already back to None, so a new search may
    // start.
    EXPECT_EQ(net.GetMatchmakingState(), MatchmakingStates::None);
    EXPECT_GE(UntilRequest(30.0), 30.0);
    EXPECT_NO_THROW(net.StartMatchmaking());
}

TEST_F(NetFixture, StoppingTheSearchCancelsTheTicketAndEndsThePolls) {
    Search();
    net.StopMatchmaking();
    ASSERT_EQ(Next(), "/Match/CancelMatchmakingTicket");
    EXPECT_EQ(Sent()["TicketId"], "T1");
    transport.Ok();
    EXPECT_EQ(events.back(), "mm:Aboard");
    EXPECT_TRUE(log.Has("Canceled Matchmaking"));
    EXPECT_FALSE(net.HasActiveRequest());
    EXPECT_GE(UntilRequest(20.0), 20.0);
    EXPECT_THROW(net.StopMatchmaking(), backend::NotActiveException);
}

// The ticket was completed before the cancel arrived, so the refusal does not end the search:
// polling goes on and finds the match.
TEST_F(NetFixture, StoppingTooLateRaisesStopFailedAndTheMatchStillStarts) {
    Search();
    net.StopMatchmaking();
    transport.Fail(2057, "MatchmakingTicketAlreadyCompleted");
    EXPECT_EQ(events.back(), "mm:StopFailed");
    EXPECT_TRUE(log.Has(engine::LogLevel::Error, "Failed to cancel matchmaking"));
    UntilRequest();
    ASSERT_EQ(Next(), "/Match/GetMatchmakingTicket");
    transport.Ok({{"Status", "Matched"}, {"MatchId", "M1"}});
    EXPECT_EQ(net.GetMatchState(), MatchStates::Preparing);
}

// With this error the search is closed as if the cancel had worked, whereas an already completed
// ticket keeps it alive.
TEST_F(NetFixture, AStopRefusedForAnotherReasonEndsTheSearchAsStopped) {
    Search();
    net.StopMatchmaking();
    transport.Fail(1000, "InvalidParams");
    EXPECT_EQ(events.back(), "mm:Aboard");
    EXPECT_FALSE(net.HasActiveRequest());
}

TEST_F(NetFixture, AQuickMatchWithoutPartnerRestartsMatchmakingAfterTwentyFiveSeconds) {
    PrepareQuickMatch();
    double waited = 0.0;
    // The bound of 40 s keeps the loop finite if the restart never comes. The tolerance of 1.5 s
    // leaves room for one poll pause of about 1.4 s.
    while (Next() == "/Client/GetSharedGroupData" && waited < 40.0) {
        Group(json::object(), {"ME"});
        waited += UntilRequest();
    }
    EXPECT_TRUE(log.Has(engine::LogLevel::Error, "Empty group... restarting matchmaking"));
    EXPECT_EQ(Next(), "/Match/CreateMatchmakingTicket");
    EXPECT_NEAR(waited, 25.0, 1.5);
}

// The partner's records can be there before the partner is listed among the members: the wait
// for him must end all the same.
TEST_F(NetFixture, AFriendWhoNeverJoinsEndsTheFriendMatchAfterTwentyFiveSeconds) {
    // A friend match skips the queue: it is Found at once, and the given id goes straight into the
    // prepare call.
    net.StartFriendMatch("ME:FRIEND");
    EXPECT_EQ(events, (Events{"mm:Found", "match:Preparing"}));
    EXPECT_EQ(Sent()["FunctionParameter"],
              (json{{"MatchID", "ME:FRIEND"}, {"RuleSet", "Brazilian"}}));
    Function({{"result", true}});
    double waited = 0.0;
    while (Next() == "/Client/GetSharedGroupData" && waited < 40.0) {
        Group(Records(StartRecords("ME")), {"ME"});
        const double pause = UntilRequest();
        // The timeout sends no request, so UntilRequest runs to its limit of 60 s. That pause is
        // left out, so the sum may fall short of 25 s by up to one poll pause, which the tolerance
        // of 3.6 covers.
        if (transport.calls.empty())
            break;
        waited += pause;
    }
    EXPECT_TRUE(log.Has(engine::LogLevel::Error, "Timeout for friend match -> main menu"));
    EXPECT_EQ(events.back(), "friend-timeout");
    EXPECT_FALSE(net.HasActiveRequest());
    EXPECT_TRUE(net.IsFriendMatch());
    EXPECT_NEAR(waited, 25.0, 3.6);
}

// While waiting, an empty answer only leads to another poll; once the match runs, it means that
// the data is gone and the match ends.
TEST_F(NetFixture, DataLostAfterTheStartEndsTheMatch) {
    RunMatch();
    UntilRequest();
    Group(json::object());
    EXPECT_TRUE(log.Has(engine::LogLevel::Error, "data null after match started"));
    EXPECT_EQ(events, Events{"match:Leaved"});
}

TEST_F(NetFixture, OnlyDataWrittenLaterIsRaisedAgain) {
    RunMatch();
    UntilRequest();
    Group(Records(StartRecords("ME")));
    EXPECT_TRUE(events.empty());
    UntilRequest();
    auto moved = Records(StartRecords("ME"));
    // Only Source gets the later time, 500 ms against 0 for the rest; one newer record is enough
    // to raise the data event.
    moved["Source"] = Records({{"Source", "6/6"}}, 500)["Source"];
    Group(moved);
    EXPECT_EQ(events, Events{"data"});
    EXPECT_EQ(net.GetDataValue("Source"), "6/6");
}

// The target comes before the source in the call. Steps marked false are held back, and the one
// marked true sends them all, joined with semicolons in order: 3/3 to 5/5, 5/5 to 7/7, 7/7 to 5/1.
TEST_F(NetFixture, AThreeStepCaptureGoesOutAsOneAction) {
    RunMatch();
    net.SendAction("5/5", "3/3", false);
    net.SendAction("7/7", "5/5", false);
    EXPECT_TRUE(transport.calls.empty());
    net.SendAction("5/1", "7/7", true);
    ASSERT_EQ(Next(), "/CloudScript/ExecuteFunction");
    const json call = Sent();
    EXPECT_EQ(call["FunctionName"], "MatchAction");
    EXPECT_EQ(call["FunctionParameter"],
              (json{{"MatchID", "M1"}, {"Source", "3/3;5/5;7/7"}, {"Target", "5/5;7/7;5/1"}}));
    Function({{"result", true}});
    EXPECT_EQ(events, Events{"action:true"});
    EXPECT_TRUE(log.Has("Action submitted: True"));
    EXPECT_TRUE(net.IsMatchActive());
}

TEST_F(NetFixture, ARefusedTurnEndsTheMatch) {
    RunMatch();
    net.SendAction("4/4", "3/3", true);
    Function({{"result", false}});
    EXPECT_EQ(events, (Events{"action:false", "match:Leaved"}));
    EXPECT_FALSE(net.HasActiveRequest());
}

// The request fails instead of bringing a verdict, so no action event is raised; the match is left
// first and then marked Failed.
TEST_F(NetFixture, ATurnThatNeverReachesTheServerFailsTheMatchWithoutAWinner) {
    RunMatch();
    net.SendAction("4/4", "3/3", true);
    transport.Fail(1039, "UnknownError", 500);
    EXPECT_TRUE(log.Has(engine::LogLevel::Error, "Failed to submit action -> aboard"));
    EXPECT_EQ(events, (Events{"match:Leaved", "match:Failed"}));
}

// A refused claim keeps the match running and another may be sent; the accepted one ends it after
// its own event.
TEST_F(NetFixture, ATimeoutClaimIsAnsweredAndOnlyAnAcceptedOneEndsTheMatch) {
    RunMatch();
    net.SendTimeout();
    EXPECT_EQ(Sent()["FunctionParameter"], (json{{"MatchID", "M1"}}));
    Function({{"result", false}});
    EXPECT_TRUE(net.IsMatchActive());
    net.SendTimeout();
    Function({{"result", true}});
    EXPECT_EQ(events, (Events{"timeout:false", "timeout:true", "match:Leaved"}));
    EXPECT_TRUE(log.Has("Timeout was submitted: True"));
}

TEST_F(NetFixture, LeavingSendsTheLeaveAndEndsTheMatch) {
    RunMatch();
    net.SendLeave(false);
    EXPECT_EQ(Sent()["FunctionParameter"], (json{{"MatchID", "M1"}, {"Ended", "0"}}));
    // A null function result is enough here: unlike an action, the leave does not depend on a true
    // or false.
    transport.Ok({{"FunctionResult", nullptr}});
    EXPECT_TRUE(log.Has("Leave was submitted"));
    EXPECT_EQ(events, Events{"match:Leaved"});
    EXPECT_THROW(net.SendLeave(true), backend::NoMatchException);
}

TEST_F(NetFixture, AnAnswerThatComesAfterTheMatchEndedChangesNothing) {
    RunMatch();
    net.SendAction("4/4", "3/3", true);
    // The winner ends the match while the action is still unanswered. Handling the late false as
    // usual would add action:false and a second match:Leaved.
    rules::Checkers::GameWinner.Raise(rules::Players::Player2);
    Advance(0.1);
    EXPECT_EQ(events, Events{"match:Leaved"});
    Function({{"result", false}});
    EXPECT_EQ(events, Events{"match:Leaved"});
    EXPECT_FALSE(net.HasActiveRequest());
}

// The winning event does not end the match directly but on a following timer step. A listener that
// runs later in the same raise therefore still finds an active match, for example to send the last
// move.
TEST_F(NetFixture, TheWinningStepEndsTheMatchOnlyAfterTheOtherListeners) {
    RunMatch();
    bool sentInTime = false;
    auto listener = rules::Checkers::GameWinner.Subscribe(
        [&](rules::Players) { sentInTime = !transport.calls.empty() || net.IsMatchActive(); });
    rules::Checkers::GameWinner.Raise(rules::Players::Player1);
    EXPECT_TRUE(net.IsMatchActive());
    Advance(0.1);
    EXPECT_TRUE(sentInTime);
    EXPECT_FALSE(net.IsMatchActive());
    EXPECT_EQ(events, Events{"match:Leaved"});
}

TEST_F(NetFixture, BrokenPreconditionsThrowAndSendNothing) {
    EXPECT_THROW(net.SendAction("4/4", "3/3", true), backend::NoMatchException);
    EXPECT_THROW(net.SendTimeout(), backend::NoMatchException);
    EXPECT_THROW(net.GetDataValue("StartPlayer"), backend::NoMatchException);
    // The argument is checked before the match: an empty key or field gives ArgumentException even
    // with no match running.
    EXPECT_THROW(net.GetDataValue(""), backend::ArgumentException);
    net.StartMatchmaking();
    EXPECT_THROW(net.StartMatchmaking(), backend::ActiveRequestException);
    EXPECT_THROW(net.StartFriendMatch("ME:F"), backend::ActiveRequestException);
    // Drops the ticket request, so the final check sees only what the refused actions send.
    transport.calls.clear();
    EXPECT_THROW(net.SendAction("", "3/3", true), backend::ArgumentException);
    EXPECT_THROW(net.SendAction("4/4", "", true), backend::ArgumentException);
    EXPECT_TRUE(transport.calls.empty());
}

TEST_F(NetFixture, AMissingKeyIsAnArgumentError) {
    RunMatch();
    EXPECT_THROW(net.GetDataValue("Leaver"), backend::ArgumentException);
}

// The link turns the service's exceptions into log lines, so the rules code can call it without a
// match.
TEST_F(NetFixture, TheRulesEnginesSendsAreLoggedWhenRefusedAndNeverThrow) {
    OnlineMatchLink link(net);
    EXPECT_FALSE(link.IsMatchActive());
    EXPECT_NO_THROW(link.SendAction("4/4", "3/3", true));
    EXPECT_NO_THROW(link.SendLeave(true));
    EXPECT_TRUE(log.Has(engine::LogLevel::Error, "Cant send action without active match"));
    EXPECT_TRUE(log.Has(engine::LogLevel::Error, "Cant leave without active match"));
    EXPECT_TRUE(transport.calls.empty());
}

TEST(SharedDataTest, LaterWritesAreFoundByTimeNotByEquality) {
    const SharedRecord early{"x", "2026-12-24T17:00:00.900Z"};
    const SharedRecord later{"x", "2026-12-24T17:00:01.1Z"};
    EXPECT_TRUE(WrittenAfter(later, early));
    EXPECT_FALSE(WrittenAfter(early, later));
    EXPECT_FALSE(WrittenAfter(early, early));
    // A fraction counts by its place, so .5 is 500 ms; one day is 86,400,000 ms.
    EXPECT_EQ(ParseUtcMillis("1970-01-01T00:00:01.5Z"), 1500);
    EXPECT_EQ(ParseUtcMillis("1970-01-02T00:00:00Z"), 86400000);
    // The refused texts are empty, lack the T or the Z, have a month, day or hour out of range, or
    // carry four fraction digits.
    for (const char* bad :
         {"", "2026-12-24 17:00:00Z", "2026-13-01T00:00:00Z", "2026-02-30T00:00:00Z",
          "2026-12-24T17:00:00.1234Z", "2026-12-24T17:00:00", "2026-12-24T25:00:00Z"})
        EXPECT_FALSE(ParseUtcMillis(bad)) << bad;
    // Text that does not parse still orders as the fixed format does.
    EXPECT_TRUE(WrittenAfter({"x", "b"}, {"x", "a"}));
    EXPECT_TRUE(DataChanged({{"A", early}}, {{"A", later}}));
    EXPECT_FALSE(DataChanged({{"A", later}}, {{"A", early}}));
    // A key that was not there before counts as a change, even with an equal time.
    EXPECT_TRUE(DataChanged({{"A", early}}, {{"B", early}}));
    EXPECT_TRUE(DataChanged({{"A", early}}, {{"A", early}, {"B", early}}));
}

}  // namespace
}  // namespace online::testing
