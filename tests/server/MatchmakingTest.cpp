// Quick-match tickets, the shared data of a match and its preparation.
#include <regex>

#include "MatchFixture.h"
#include "store/Store.h"

namespace servertest {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

using MatchmakingTest = MatchTest;

// Follows a quick match from ticket to ready board through the server's calls. A ticket waits in
// its queue until another player's ticket arrives, both then carry the same match id, and the
// shared data fills once both players have prepared. Friend matches take another way in: an
// accepted invitation allows the id, and the first prepare creates the match. The tests start with
// logged-in players but no match, and after refused calls they often read the state again to show
// that nothing moved.
TEST_F(MatchmakingTest, TicketsPairInOrderOfArrivalNeverWithOneself) {
    auto first = TicketOf(a_);
    EXPECT_EQ(GetTicket(a_, first)["Status"], "WaitingForMatch");
    // A second ticket of the same player replaces his first instead of pairing with it.
    auto again = TicketOf(a_);
    EXPECT_EQ(GetTicket(a_, first)["Status"], "Canceled");
    // Being replaced is reported with the same reason as a cancel by the player himself.
    EXPECT_EQ(GetTicket(a_, first)["CancellationReasonString"], "Requested");
    EXPECT_EQ(GetTicket(a_, again)["Status"], "WaitingForMatch");

    auto later = TicketOf(b_);
    // By now a_ and b_ are paired, so the third player finds nobody and waits.
    auto third = TicketOf(c_);
    auto seenA = GetTicket(a_, again);
    auto seenB = GetTicket(b_, later);
    // Stops here on failure, since the match id is read from this ticket below.
    ASSERT_EQ(seenA["Status"], "Matched");
    EXPECT_EQ(seenB["MatchId"], seenA["MatchId"]);
    EXPECT_FALSE(seenA.contains("CancellationReasonString"));
    EXPECT_EQ(GetTicket(c_, third)["Status"], "WaitingForMatch");
    auto id = seenA["MatchId"].get<std::string>();
    // Queue match ids are 32 hex digits, so unlike friend match ids they contain no colon.
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEFabcdef"), std::string::npos);

    // The older ticket's player is the first member.
    EXPECT_EQ(Group(a_, id)["Members"], json::array({a_.id, b_.id}));
}

TEST_F(MatchmakingTest, QueuesOnlyPairTheirOwnTickets) {
    auto english = TicketOf(a_, "LiveQueue002");
    auto brazilian = TicketOf(b_, "LiveQueue001");
    EXPECT_EQ(GetTicket(a_, english, "LiveQueue002")["Status"], "WaitingForMatch");
    EXPECT_EQ(GetTicket(b_, brazilian)["Status"], "WaitingForMatch");
    // The second ticket in this queue completes the pair with a_, which shows that the queue works
    // and was only short of a partner.
    TicketOf(c_, "LiveQueue002");
    EXPECT_EQ(GetTicket(a_, english, "LiveQueue002")["Status"], "Matched");
}

TEST_F(MatchmakingTest, AWaitingTicketGivesUpOnTheServersClock) {
    // The lifetime is one second, and the sleep of 1100 ms leaves a tenth of a second to spare.
    auto id = TicketOf(a_, "LiveQueue001", 1);
    std::this_thread::sleep_for(1100ms);
    auto seen = GetTicket(a_, id);
    EXPECT_EQ(seen["Status"], "Canceled");
    // Timeout sets this apart from a cancel or a replacement, which both give Requested.
    EXPECT_EQ(seen["CancellationReasonString"], "Timeout");
    EXPECT_FALSE(seen.contains("MatchId"));
    // Never paired once given up.
    auto other = TicketOf(b_);
    // If the expired ticket were still open to pairing, this one would be matched.
    EXPECT_EQ(GetTicket(b_, other)["Status"], "WaitingForMatch");
    EXPECT_EQ(GetTicket(a_, id)["Status"], "Canceled");
}

TEST_F(MatchmakingTest, CancelBeforeAndAfterTheMatch) {
    auto waiting = TicketOf(a_);
    auto r = CancelTicket(a_, waiting);
    ASSERT_EQ(r.status, 200u) << r.body;
    EXPECT_EQ(r.Json()["data"], json::object());
    EXPECT_EQ(GetTicket(a_, waiting)["CancellationReasonString"], "Requested");
    // A repeated cancel succeeds, so a client may send it again without harm.
    EXPECT_EQ(CancelTicket(a_, waiting).status, 200u);  // already canceled
    // A canceled ticket is not paired.
    auto b = TicketOf(b_);
    EXPECT_EQ(GetTicket(b_, b)["Status"], "WaitingForMatch");

    // This ticket pairs with the waiting one of b_, so the cancel that follows comes too late.
    auto c = TicketOf(c_);
    auto late = CancelTicket(b_, b);
    EXPECT_EQ(late.status, 400u);
    EXPECT_EQ(Error(late), "MatchmakingTicketAlreadyCompleted");
    EXPECT_EQ(late.Json()["errorCode"], 2057);
    // The refused cancel must not break the pair for either player.
    EXPECT_EQ(GetTicket(b_, b)["Status"], "Matched");
    EXPECT_EQ(GetTicket(c_, c)["Status"], "Matched");
}

TEST_F(MatchmakingTest, TicketsAreTheirOwnersOnly) {
    auto id = TicketOf(a_);
    // Posted directly, because GetTicket expects status 200 and would report the refusal as a
    // failure.
    auto read = Client().Post("/Match/GetMatchmakingTicket",
                              {{"TicketId", id}, {"QueueName", "LiveQueue001"}}, b_.ticket);
    EXPECT_EQ(Error(read), "NotAuthorized");
    EXPECT_EQ(Error(CancelTicket(b_, id)), "NotAuthorized");
    EXPECT_EQ(GetTicket(a_, id)["Status"], "WaitingForMatch");

    // An unknown ticket is a wrong parameter, named in errorDetails, while someone else's ticket
    // is NotAuthorized.
    auto unknown = Client().Post("/Match/GetMatchmakingTicket",
                                 {{"TicketId", "nope"}, {"QueueName", "LiveQueue001"}}, a_.ticket);
    EXPECT_EQ(Error(unknown), "InvalidParams");
    EXPECT_TRUE(unknown.Json()["errorDetails"].contains("TicketId"));
    // The owner and the id are right, but the queue must match the ticket's too.
    EXPECT_EQ(Error(CancelTicket(a_, id, "LiveQueue002")), "InvalidParams");
}

TEST_F(MatchmakingTest, BadTicketRequestsAreRefusedAndChangeNothing) {
    struct Case {
        const char* what;
        json body;
        const char* error;
    };
    // The give-up time is json, so a case can send the text "30" in place of the number.
    auto body = [](const json& entity, const json& giveUp, const char* queue) {
        return json{{"Creator", {{"Entity", entity}}},
                    {"GiveUpAfterSeconds", giveUp},
                    {"QueueName", queue}};
    };
    // Apart from the case without a creator, each body departs from a valid request in one value.
    // The limits are tried just outside the range with 0 and 3601.
    const Case cases[] = {
        {"another entity", body(b_.entity, 30, "LiveQueue001"), "NotAuthorized"},
        {"unknown queue", body(a_.entity, 30, "LiveQueue003"), "InvalidParams"},
        {"give-up zero", body(a_.entity, 0, "LiveQueue001"), "InvalidParams"},
        {"give-up too long", body(a_.entity, 3601, "LiveQueue001"), "InvalidParams"},
        {"give-up as text", body(a_.entity, "30", "LiveQueue001"), "InvalidParams"},
        {"no creator",
         {{"GiveUpAfterSeconds", 30}, {"QueueName", "LiveQueue001"}},
         "InvalidParams"},
    };
    auto waiting = TicketOf(a_);
    for (auto& c : cases) {
        auto r = Client().Post("/Match/CreateMatchmakingTicket", c.body, a_.ticket);
        EXPECT_EQ(Error(r), c.error) << c.what << ": " << r.body;
    }
    // The refused calls did not replace the waiting ticket.
    EXPECT_EQ(GetTicket(a_, waiting)["Status"], "WaitingForMatch");
    // The same body gives NotAuthorized with a login. Without one the answer is NotAuthenticated,
    // so the login is checked first.
    auto noLogin = Client().Post("/Match/CreateMatchmakingTicket", cases[0].body);
    EXPECT_EQ(Error(noLogin), "NotAuthenticated");
}

TEST_F(MatchmakingTest, SharedDataIsForMembersOnly) {
    auto id = Matched(a_, b_);
    // A new match has no shared data until its players prepare.
    EXPECT_EQ(Group(b_, id)["Data"], json::object());
    auto stranger = GroupReply(c_, id);
    EXPECT_EQ(stranger.status, 403u);
    EXPECT_EQ(Error(stranger), "NotAuthorized");
    // An id that belongs to no match gets the same answer as a match of others, so the reply does
    // not tell whether it exists.
    EXPECT_EQ(Error(GroupReply(a_, "0123456789ABCDEF0123456789ABCDEF")), "NotAuthorized");
    EXPECT_FALSE(GroupReply(a_, id, false).Json()["data"].contains("Members"));
}

TEST_F(MatchmakingTest, TheMatchIsReadyOnlyOnceBothPrepared) {
    auto id = Matched(a_, b_);
    EXPECT_TRUE(Prepare(a_, id));
    EXPECT_TRUE(Prepare(a_, id));  // again: harmless
    // At most three entries means not ready yet. The limit leaves room for some data before the
    // start but not for the full set.
    EXPECT_LE(Group(a_, id)["Data"].size(), 3u);
    EXPECT_EQ(Function(c_, "PrepareMatchSafe", {{"MatchID", id}}).status, 403u);
    EXPECT_LE(Group(a_, id)["Data"].size(), 3u);

    EXPECT_TRUE(Prepare(b_, id));
    auto data = Group(b_, id)["Data"];
    ASSERT_GT(data.size(), 3u) << data;
    auto start = data["StartPlayer"]["Value"].get<std::string>();
    ASSERT_TRUE(start == a_.id || start == b_.id);
    // ActivePlayer names whoever moved last, so at the start it holds the player who does not
    // begin, as if he had just moved.
    EXPECT_EQ(data["ActivePlayer"]["Value"], start == a_.id ? b_.id : a_.id);
    EXPECT_EQ(data["Source"]["Value"], "0/0");
    EXPECT_EQ(data["Target"]["Value"], "0/0");
    // The second prepare starts the match, so the first data bears the id of b_.
    EXPECT_EQ(data["Source"]["LastUpdatedBy"], b_.id);
    EXPECT_EQ(data["Source"]["Permission"], "Private");
    // The fixed width, with three digits for milliseconds, is what lets other tests compare these
    // stamps as text.
    static const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    EXPECT_TRUE(std::regex_match(data["Source"]["LastUpdated"].get<std::string>(), iso));

    // Preparing a running match changes nothing.
    EXPECT_TRUE(Prepare(a_, id));
    // Equality includes the time stamps, so writing the same start data again would fail here.
    EXPECT_EQ(Group(a_, id)["Data"], data);
}

TEST_F(MatchmakingTest, AFriendMatchIsCreatedByEitherOfItsTwoPlayersOnly) {
    auto id = Invited(a_, b_, "English");
    // The id is valid and invited, but c_ is neither of the two players it names.
    auto stranger = Function(c_, "PrepareMatchSafe", {{"MatchID", id}});
    EXPECT_EQ(Error(stranger), "NotAuthorized");
    EXPECT_EQ(Error(GroupReply(a_, id)), "NotAuthorized");  // nothing was created

    // The invitation decides the rule set, not the prepare.
    EXPECT_EQ(Result(b_, "PrepareMatchSafe", {{"MatchID", id}, {"RuleSet", "Brazilian"}}), true);
    // Although b_ created the match, the inviter stays first: the order comes from the id and not
    // from who prepared first.
    EXPECT_EQ(Group(a_, id)["Members"], json::array({a_.id, b_.id}));
    EXPECT_TRUE(Prepare(a_, id));
    EXPECT_GT(Group(a_, id)["Data"].size(), 3u);
    // The rule set is read straight from the server's database, where English must have won over
    // the Brazilian sent by b_.
    auto stored = server::store::OpenSqliteStore((dir_ / "server.db").string(), 1)->FindMatch(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->ruleSet, "English");

    // An unknown rule set is refused even though the invitation has already settled which one
    // applies.
    auto badRules = Function(a_, "PrepareMatchSafe", {{"MatchID", id}, {"RuleSet", "Checkers"}});
    EXPECT_EQ(Error(badRules), "InvalidParams");
    // Nobody can open a friend match with himself, even though his own id is in it.
    EXPECT_EQ(Error(Function(a_, "PrepareMatchSafe", {{"MatchID", a_.id + ":" + a_.id}})),
              "NotAuthorized");
}

}  // namespace
}  // namespace servertest
