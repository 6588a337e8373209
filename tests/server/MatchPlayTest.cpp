// Whole online matches through the match functions, with the server as the referee.
#include "MatchFixture.h"
#include "store/Store.h"

namespace servertest {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Plays whole matches against a running server and checks what it answers, what both members read
// in the shared data and which outcome it stores. Each test begins with a running Brazilian match
// of a_ and b_, while mover_ and waiter_ say who begins and who waits. Turns, time-outs and
// leaving go in as function calls, and their effect is read back with Group or from the server's
// database. The turn clock starts with the match, so the time-out test must make its early claims
// before the short limit runs out.
class MatchPlayTest : public MatchTest {
  protected:
    // The base set-up logs the players in, so it has to run first. Running takes a ticket for a_
    // before b_, which makes a_ the first member, as PlayOut expects. StartPlayer can be read here
    // because both have prepared.
    void SetUp() override {
        MatchTest::SetUp();
        id_ = Running(a_, b_);
        auto start = Group(a_, id_)["Data"]["StartPlayer"]["Value"].get<std::string>();
        mover_ = start == a_.id ? a_ : b_;
        waiter_ = start == a_.id ? b_ : a_;
    }

    // Opens a store of its own on the server's database file, so the tests see what was really
    // written and not what a call reports.
    std::vector<server::store::Outcome> Outcomes(const Player& p) {
        auto store = server::store::OpenSqliteStore((dir_ / "server.db").string(), 1);
        return store->GetOutcomes(p.id);
    }

    // The turn texts as the other member's board shows them.
    static std::pair<std::string, std::string> Turned(const std::string& source,
                                                      const std::string& target) {
        // ParseTurn's value() throws on a text it can't read, so pass only turns that were
        // accepted. Mirroring works in both directions, whichever member sent the turn.
        return TurnText(rules::ParseTurn(source, target).value(), true);
    }

    // The match of a_ and b_ that SetUp prepared; friend matches and the match of c_ use ids of
    // their own.
    std::string id_;
    Player mover_, waiter_;
};

// Both players play the first legal turn until the board decides the match.
TEST_F(MatchPlayTest, AWholeMatchIsPlayedToADecidedOutcome) {
    // PlayOut takes the starter's id to choose the side to move: a_ plays as Player2, b_ as
    // Player1.
    auto [end, turns] = PlayOut(id_, mover_.id,
                                [&](const Player& sender, const std::string& source,
                                    const std::string& target, const json& before) {
                                    // Read by the member who did not send the turn. The shared
                                    // text stays as the sender wrote it and is not turned round
                                    // for the reader.
                                    auto data = Group(sender.id == a_.id ? b_ : a_, id_)["Data"];
                                    EXPECT_EQ(data["Source"]["Value"], source);
                                    EXPECT_EQ(data["Target"]["Value"], target);
                                    // ActivePlayer names the sender of the last turn, not the
                                    // player who is to move next.
                                    EXPECT_EQ(data["ActivePlayer"]["Value"], sender.id);
                                    // The stamps have a fixed width, so comparing them as text
                                    // compares them in time. The strict order means that two turns
                                    // need different stamps even when they follow each other
                                    // quickly.
                                    EXPECT_GT(data["Source"]["LastUpdated"].get<std::string>(),
                                              before["Source"]["LastUpdated"].get<std::string>());
                                });
    // PlayOut also returns with Running after 400 turns or when a turn fails, and the checks below
    // would mean nothing then.
    ASSERT_NE(end, rules::GameEnd::Running);
    // Decided: no further turn is taken.
    EXPECT_FALSE(Action(mover_, id_, "1/3", "2/4"));
    // Both players try, since the number of turns played decides who would be next.
    EXPECT_FALSE(Action(waiter_, id_, "1/3", "2/4"));
    auto outcomes = Outcomes(a_);
    ASSERT_EQ(outcomes.size(), 1u);
    auto& o = outcomes[0];
    EXPECT_EQ(o.matchId, id_);
    EXPECT_EQ(o.ruleSet, "Brazilian");
    EXPECT_EQ(o.players, (std::array<std::string, 2>{a_.id, b_.id}));
    // The winner is stored as a player id: Player2 is a_, Player1 is b_, and a draw leaves the
    // text empty.
    EXPECT_EQ(o.winner, end == rules::GameEnd::Draw          ? ""
                        : end == rules::GameEnd::Player2Wins ? a_.id
                                                             : b_.id);
    EXPECT_EQ(o.reason, "board");
    // The server's own count has to agree with the turns PlayOut saw accepted.
    EXPECT_EQ(o.turns, turns);
    EXPECT_EQ(Outcomes(b_).size(), 1u);
    EXPECT_TRUE(Outcomes(c_).empty());
    // The ended match stays readable for both, with its last turn.
    EXPECT_EQ(Group(b_, id_)["Data"]["ActivePlayer"], Group(a_, id_)["Data"]["ActivePlayer"]);
}

TEST_F(MatchPlayTest, ForgedTurnsAreRefusedWithNothingChanged) {
    // c_ plays his own match with another player, then tries to act in this one.
    auto d = Login("device-d");
    // Gives c_ a running match, so his refusal below comes from not belonging to this one and not
    // from having no match at all.
    auto other = Running(c_, d);
    ASSERT_FALSE(other.empty());

    // The snapshot holds the time stamps too, so even writing the same values again would show as
    // a change.
    auto before = Group(a_, id_)["Data"];
    // Source and target are json and not strings, so a case can send something that is no text.
    struct Case {
        const char* what;
        const Player* sender;
        json source, target;
    };
    // The cases stay near the opening turn 1/3 to 2/4, which is accepted at the end of the test.
    // The waiter and c_ send exactly that turn, so only the sender is wrong there. The number 13
    // and the null go out as JSON values of those types.
    const Case cases[] = {
        {"a step the rules refuse", &mover_, "3/3", "3/4"},
        {"a backward step", &mover_, "3/3", "2/2"},
        {"out of turn", &waiter_, "1/3", "2/4"},
        {"a member of another match", &c_, "1/3", "2/4"},
        {"malformed source", &mover_, "1/3;", "2/4"},
        {"malformed target", &mover_, "1/3", "2,4"},
        {"off the board", &mover_, "1/3", "0/4"},
        {"count mismatch", &mover_, "1/3;2/4", "2/4"},
        {"not a text", &mover_, 13, "2/4"},
        {"missing", &mover_, nullptr, "2/4"},
        {"stopping after a step that ends the turn", &mover_, "1/3;2/4", "2/4;3/5"},
    };
    for (auto& c : cases) {
        auto result = Result(*c.sender, "MatchAction",
                             {{"MatchID", id_}, {"Source", c.source}, {"Target", c.target}});
        // Result gives null when the call itself fails, so comparing with false also demands that
        // the call was answered with status 200.
        EXPECT_EQ(result, false) << c.what;
    }
    EXPECT_EQ(Group(a_, id_)["Data"], before);
    // The right turn still goes through afterwards.
    EXPECT_TRUE(Action(mover_, id_, "1/3", "2/4"));
}

// Six threads send the same legal turn. Once one is accepted, the mover is no longer on turn, so
// the other five must be refused, however the calls interleave.
TEST_F(MatchPlayTest, RacingTurnsAreAcceptedOnce) {
    std::vector<std::thread> threads;
    // Several threads may add to the counter at once, so it must be atomic.
    std::atomic<int> accepted{0};
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([&] {
            if (Action(mover_, id_, "1/3", "2/4"))
                ++accepted;
        });
    }
    // The threads use locals by reference, so they must be joined before the count is read and
    // before the test returns.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(accepted, 1);
}

// A claim counts when the other player's turn has lasted longer than 0.6 s plus 0.3 s of grace.
TEST_F(MatchPlayTest, ATimeOutCountsOnlyOnceTheTurnReallyRanOut) {
    auto timeout = [&](const Player& p) { return Result(p, "MatchTimeout", {{"MatchID", id_}}); };
    EXPECT_EQ(timeout(waiter_), false);  // too early
    EXPECT_EQ(timeout(mover_), false);   // his own turn
    EXPECT_EQ(timeout(c_), false);       // not a member
    // None of the refused claims may mark anyone as having left.
    EXPECT_FALSE(Group(a_, id_)["Data"].contains("Leaver"));

    // Sleeps about 1100 ms: 900 ms for turn and grace, and 200 ms to spare.
    std::this_thread::sleep_for(
        std::chrono::milliseconds(static_cast<int>((kTurnSeconds + kGraceSeconds) * 1000) + 200));
    // Even now the player whose time ran out can't claim the match for himself.
    EXPECT_EQ(timeout(mover_), false);
    EXPECT_EQ(timeout(waiter_), true);
    // Leaver names the player who ran out of time, so the other one is the winner below.
    EXPECT_EQ(Group(a_, id_)["Data"]["Leaver"]["Value"], mover_.id);
    EXPECT_EQ(timeout(waiter_), false);  // the match is over
    EXPECT_FALSE(Action(mover_, id_, "1/3", "2/4"));
    auto outcomes = Outcomes(a_);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].winner, waiter_.id);
    EXPECT_EQ(outcomes[0].reason, "timeout");
}

// Sleeps past the limit, yet the turn is still taken because nobody claimed the time-out. It is
// then the waiter's turn, and the mover's claim fails since that turn has only just begun.
TEST_F(MatchPlayTest, AnAcceptedTurnRestartsTheTurnClock) {
    std::this_thread::sleep_for(
        std::chrono::milliseconds(static_cast<int>((kTurnSeconds + kGraceSeconds) * 1000) + 200));
    ASSERT_TRUE(Action(mover_, id_, "1/3", "2/4"));
    EXPECT_EQ(Result(mover_, "MatchTimeout", {{"MatchID", id_}}), false);
}

TEST_F(MatchPlayTest, LeavingWhileRunningLosesAndAfterTheEndWritesNothing) {
    // Ended goes out as text: "0" gives up a running match, "1" reports one that has ended.
    auto leave = [&](const Player& p, const char* ended) {
        return Result(p, "MatchLeave", {{"MatchID", id_}, {"Ended", ended}});
    };
    EXPECT_EQ(leave(c_, "0"), false);
    auto before = Group(a_, id_)["Data"];
    // With "1" the call succeeds even though the match still runs, and it must leave the shared
    // data as it was.
    EXPECT_EQ(leave(a_, "1"), true);
    EXPECT_EQ(Group(a_, id_)["Data"], before);
    // Function is used here because Result would turn the error into a null and lose its name.
    EXPECT_EQ(Error(Function(a_, "MatchLeave", {{"MatchID", id_}, {"Ended", "yes"}})),
              "InvalidParams");

    EXPECT_EQ(leave(b_, "0"), true);
    auto data = Group(a_, id_)["Data"];
    EXPECT_EQ(data["Leaver"]["Value"], b_.id);
    EXPECT_EQ(leave(a_, "0"), true);  // over already: nothing more
    EXPECT_EQ(Group(a_, id_)["Data"], data);
    // One outcome only: the later leave of a_ must neither add a second nor turn the winner round.
    auto outcomes = Outcomes(b_);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].winner, a_.id);
    EXPECT_EQ(outcomes[0].reason, "leave");
}

// One entry of the record's Turns list, in the shape GetMatchRecord answers.
json Turn(const std::pair<std::string, std::string>& texts) {
    return {{"Source", texts.first}, {"Target", texts.second}};
}

TEST_F(MatchPlayTest, OnlyTheMembersReadTheRecordEachAsHeSeesTheBoard) {
    // Returns the whole reply, so the same helper serves the refused calls at the end.
    auto record = [&](const Player& p) {
        return Function(p, "GetMatchRecord", {{"MatchID", id_}});
    };
    auto running = record(a_);
    ASSERT_EQ(running.status, 200u) << running.body;
    // While the match runs, result is false but StartPlayer is already given.
    EXPECT_EQ(running.Json()["data"]["FunctionResult"]["result"], false);
    EXPECT_EQ(running.Json()["data"]["FunctionResult"]["StartPlayer"], mover_.id);

    // The expected lists grow turn by turn during play and are compared with the record
    // afterwards.
    json seenByA = json::array(), seenByB = json::array();
    const auto [end, turns] = PlayOut(id_, mover_.id,
                                      [&](const Player& sender, const std::string& source,
                                          const std::string& target, const json&) {
                                          // The sender's list gets the text as sent, the other
                                          // member's list gets it mirrored, so each list shows one
                                          // player's view throughout.
                                          const auto own = std::pair(source, target);
                                          const auto other = Turned(source, target);
                                          seenByA.push_back(Turn(sender.id == a_.id ? own : other));
                                          seenByB.push_back(Turn(sender.id == b_.id ? own : other));
                                      });
    ASSERT_NE(end, rules::GameEnd::Running);
    const auto outcomes = Outcomes(a_);
    ASSERT_EQ(outcomes.size(), 1u);
    for (const auto& [member, seen] : {std::pair(a_, seenByA), std::pair(b_, seenByB)}) {
        auto reply = record(member);
        ASSERT_EQ(reply.status, 200u) << reply.body;
        const json game = reply.Json()["data"]["FunctionResult"];
        EXPECT_EQ(game["result"], true);
        EXPECT_EQ(game["RuleSet"], "Brazilian");
        EXPECT_EQ(game["StartPlayer"], mover_.id);
        // Compared with the stored outcome, which also covers a draw, where the winner is empty.
        EXPECT_EQ(game["Winner"], outcomes[0].winner);
        EXPECT_EQ(game["Ended"], outcomes[0].time);
        EXPECT_EQ(game["Turns"], seen);
        EXPECT_EQ(game["Turns"].size(), static_cast<std::size_t>(turns));
    }
    EXPECT_EQ(Error(record(c_)), "NotAuthorized");
    // An unknown id gets the same error as someone else's match, while a missing id or one that is
    // no text is refused as InvalidParams.
    EXPECT_EQ(Error(Function(a_, "GetMatchRecord", {{"MatchID", "0123456789abcdef"}})),
              "NotAuthorized");
    EXPECT_EQ(Error(Function(a_, "GetMatchRecord", json::object())), "InvalidParams");
    EXPECT_EQ(Error(Function(a_, "GetMatchRecord", {{"MatchID", 12}})), "InvalidParams");
}

TEST_F(MatchPlayTest, TheRecordOfAMatchLeftNamesTheOtherTheWinner) {
    // Every player sees his own men at the bottom, as Player2.
    const rules::TurnPosition start{rules::Board::Initial(), rules::Players::Player2, 0};
    // Not mirrored, because the text is already in the mover's own view, whether he is a_ or b_.
    const auto [source, target] =
        TurnText(rules::LegalTurns(start, rules::RuleSet::Brazilian).front(), false);
    ASSERT_TRUE(Action(mover_, id_, source, target));
    // The mover leaves when it is the other's turn, and still loses.
    ASSERT_EQ(Result(mover_, "MatchLeave", {{"MatchID", id_}, {"Ended", "0"}}), true);
    for (const Player& member : {a_, b_}) {
        auto reply = Function(member, "GetMatchRecord", {{"MatchID", id_}});
        ASSERT_EQ(reply.status, 200u) << reply.body;
        const json game = reply.Json()["data"]["FunctionResult"];
        EXPECT_EQ(game["result"], true);
        EXPECT_EQ(game["Winner"], waiter_.id);
        // Leaving is not a turn, so only the one move is listed.
        EXPECT_EQ(game["Turns"].size(), 1u);
    }
}

// A friend match id is built from the two player ids, so a second match of the same pair in the
// same roles reuses it. This follows the id through one match, a refused prepare, a new invitation
// and a clean second match.
TEST_F(MatchPlayTest, AFriendMatchStartsAfreshAfterTheNextAcceptedInvitation) {
    auto id = Invited(a_, b_);
    ASSERT_TRUE(Prepare(a_, id));
    ASSERT_TRUE(Prepare(b_, id));
    // One turn, then the inviter gives up.
    const Player& starter = Group(a_, id)["Data"]["StartPlayer"]["Value"] == a_.id ? a_ : b_;
    const auto [source, target] =
        TurnText(rules::LegalTurns({rules::Board::Initial(), rules::Players::Player2, 0},
                                   rules::RuleSet::Brazilian)
                     .front(),
                 false);
    ASSERT_TRUE(Action(starter, id, source, target));
    ASSERT_EQ(Result(a_, "MatchLeave", {{"MatchID", id}, {"Ended", "0"}}), true);
    EXPECT_TRUE(Group(a_, id)["Data"].contains("Leaver"));
    EXPECT_FALSE(Prepare(b_, id));  // that invitation has had its match
    EXPECT_TRUE(Group(a_, id)["Data"].contains("Leaver"));
    // The same inviter gives the same id, so the new match takes the place of the ended one.
    ASSERT_EQ(Invited(a_, b_), id);
    ASSERT_TRUE(Prepare(b_, id));
    // The first prepare after the new invitation already clears the old data, Leaver included,
    // before the partner has come.
    EXPECT_EQ(Group(a_, id)["Data"], json::object());  // waiting for the partner again
    ASSERT_TRUE(Prepare(a_, id));
    // More than three entries is how these tests tell a match that is ready from one still
    // waiting.
    EXPECT_GT(Group(a_, id)["Data"].size(), 3u);
    EXPECT_FALSE(Group(a_, id)["Data"].contains("Leaver"));
    // The earlier match's turns went with it.
    auto record = Function(b_, "GetMatchRecord", {{"MatchID", id}});
    ASSERT_EQ(record.status, 200u) << record.body;
    EXPECT_EQ(record.Json()["data"]["FunctionResult"]["Turns"], json::array());
    EXPECT_EQ(record.Json()["data"]["FunctionResult"]["result"], false);
}

}  // namespace
}  // namespace servertest
