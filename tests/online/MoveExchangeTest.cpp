/*
 * Plays online matches against a fake server and checks what the opponent's turns, leaves,
 * refusals and timeouts do to the local game. A test starts a match, changes the records or
 * answers the server gives, then lets frames pass with Serve or ServeFor, which is when requests
 * get answered. The results are read from the board, the log, the popups and the recorded cloud
 * calls. The local player is Player2 and the opponent Player1, whose turns are written from its
 * own side of the board: a coordinate c there is 9 - c here.
 */
#include <gtest/gtest.h>

#include "ExchangeFixture.h"
#include "session/ScreenViews.h"

namespace online::testing {
namespace {

using rules::GameEnd;

// Expected where a match breaks down, as opposed to the popups for a leave or a timeout.
constexpr const char* kNoConnectionPopup = "NoConnection";

class MoveExchangeTest : public ExchangeFixture {
  protected:
    // From the opening position (local view, the opponent moving first), three turns each up
    // to where the opponent's man on 1/5 can take 2/4 and 4/4 in one turn.
    void OpeningToDoubleCapture() {
        // Each turn written for the opponent replaces the Source and Target of the one before, so
        // turns have to alternate: LocalPlays first waits until the replay has handed the move to
        // Player2. Here 7/3 -> 8/4 becomes 9-7/9-3 -> 9-8/9-4, that is 2/6 -> 1/5.
        OpponentPlays("7/3", "8/4");  // 2/6 -> 1/5
        LocalPlays({1, 3}, {2, 4});
        OpponentPlays("8/2", "7/3");  // 1/7 -> 2/6
        LocalPlays({2, 2}, {1, 3});
        OpponentPlays("7/3", "6/4");  // 2/6 -> 3/5
        // This step also empties 3/3, the square where the double capture lands between its two
        // jumps.
        LocalPlays({3, 3}, {4, 4});
        // Waits for the third MatchAction as well as for the board, so callers can count on three
        // recorded calls and on the opponent being to move.
        ASSERT_TRUE(Serve([&] {
            return OwnerAt({4, 4}) == Players::Player2 &&
                   mode_->GameInstance->GetActivePlayer() == Players::Player1 &&
                   Calls("MatchAction").size() == 3;
        }));
    }
    int Logged(const std::string& text) const { return CountLogged(text); }
    // The number of the first log line holding the text; -1 when none does.
    int LineOf(const std::string& text) const {
        // Positions are compared to prove the order of two events. As a missing line gives -1, an
        // expected later event that never happened fails such a comparison.
        for (std::size_t i = 0; i < lines_.size(); ++i)
            if (lines_[i].second.find(text) != std::string::npos)
                return static_cast<int>(i);
        return -1;
    }
};

// Source 3/3 must arrive as 6/6 and target 4/4 as 5/5, both in the rules engine's board and in the
// token found in the scene.
TEST_F(MoveExchangeTest, TheOpponentsTurnIsReplayedMirrored) {
    StartOnlineMatch("OPP");
    ASSERT_EQ(mode_->GameInstance->GetActivePlayer(), Players::Player1);
    // The match's first data carries no move.
    ServeFor(8.0);
    EXPECT_EQ(Logged("New data received"), 0);
    OpponentPlays("3/3", "4/4");
    ASSERT_TRUE(Serve([&] { return OwnerAt({5, 5}) == Players::Player1; }));
    EXPECT_EQ(OwnerAt({6, 6}), Players::None);
    EXPECT_EQ(mode_->GameInstance->GetActivePlayer(), Players::Player2);
    EXPECT_EQ(Logged("3/3 => 6/6"), 1);
    EXPECT_EQ(Logged("Select target 6/6"), 1);
    EXPECT_EQ(Logged("Move target 5/5"), 1);
    EXPECT_EQ(Logged("Other Player Action completed"), 1);
    EXPECT_EQ(session::FindToken(5, 5)->Owner, Players::Player1);
}

TEST_F(MoveExchangeTest, TheEchoOfTheOwnTurnChangesNothing) {
    StartOnlineMatch("ME");
    LocalPlays({3, 3}, {4, 4});
    ASSERT_TRUE(Serve([&] { return Calls("MatchAction").size() == 1; }));
    // The own turn is sent in local coordinates without mirroring; turning it round is left to the
    // receiving side.
    EXPECT_EQ(Calls("MatchAction")[0],
              (json{{"MatchID", "M1"}, {"Source", "3/3"}, {"Target", "4/4"}}));
    // The server's records now name the local player as the mover. Replaying them would play the
    // same turn again, so they must not count as new data and the opponent stays to move.
    Write({{"ActivePlayer", "ME"}, {"Source", "3/3"}, {"Target", "4/4"}});
    ServeFor(8.0);
    EXPECT_EQ(Logged("New data received"), 0);
    EXPECT_EQ(mode_->GameInstance->GetActivePlayer(), Players::Player1);
}

TEST_F(MoveExchangeTest, ADoubleCaptureIsReplayedAsTwoStepsWithTheAnimationBetween) {
    StartOnlineMatch("OPP");
    OpeningToDoubleCapture();
    EXPECT_EQ(Calls("MatchAction")[2]["Source"], "3/3");
    // Sources and targets pair up by position: 8/4 -> 6/6 and 6/6 -> 4/4, mirrored to 1/5 -> 3/3
    // and 3/3 -> 5/5. The jumps take the men on 2/4 and 4/4.
    OpponentPlays("8/4;6/6", "6/6;4/4");  // 1/5 -> 3/3 -> 5/5
    ASSERT_TRUE(Serve([&] { return Logged("Move target 3/3") == 1; }));
    const double first = runtime_.Time();
    ASSERT_TRUE(Serve([&] { return mode_->GameInstance->GetActivePlayer() == Players::Player2; }));
    // The second step has to wait at least 0.6 s of game time after the first was seen; the small
    // allowance absorbs floating-point rounding.
    EXPECT_GE(LoggedAt("Move target 5/5") - first, 0.6 - 1e-6);
    EXPECT_EQ(OwnerAt({5, 5}), Players::Player1);
    EXPECT_EQ(OwnerAt({2, 4}), Players::None);
    ServeFor(1.0);
    EXPECT_EQ(OwnerAt({4, 4}), Players::None);
    // Completion is logged per step, not per turn: three opening turns and the two jumps make
    // five.
    EXPECT_EQ(Logged("Other Player Action completed"), 5);
}

TEST_F(MoveExchangeTest, ALeaverNamingTheLocalPlayerIsALoss) {
    StartOnlineMatch("OPP");
    Write({{"Leaver", "ME"}});
    ASSERT_TRUE(Serve([&] { return mode_->winner != GameEnd::Running; }));
    EXPECT_EQ(mode_->winner, GameEnd::Player1Wins);
    EXPECT_EQ(Logged("You timed out"), 1);
    EXPECT_TRUE(Shown("PlayerTimeout"));
}

TEST_F(MoveExchangeTest, TheOpponentsLastTurnIsReplayedBeforeHisLeaveWins) {
    StartOnlineMatch("OPP");
    OpponentPlays("3/3", "4/4");
    // Both writes happen before another frame is served, so the turn and the leave reach the game
    // in the same data. The turn must still be played first, which the log positions below prove.
    Write({{"Leaver", "OPP"}});
    ASSERT_TRUE(Serve([&] { return mode_->winner != GameEnd::Running; }));
    EXPECT_EQ(mode_->winner, GameEnd::Player2Wins);
    EXPECT_EQ(OwnerAt({5, 5}), Players::Player1);
    EXPECT_LT(LineOf("Move target 5/5"), LineOf("Other player left -> you win"));
    EXPECT_TRUE(Shown("OpponentLeft"));
    ServeFor(1.0);
    ASSERT_EQ(Calls("MatchLeave").size(), 1u);
    EXPECT_EQ(Calls("MatchLeave")[0]["Ended"], "0");
}

TEST_F(MoveExchangeTest, ALeaveAfterTheLocalGameIsDecidedChangesNoResult) {
    StartOnlineMatch("OPP");
    // Sets the result before the leave arrives. Were the leave still handled, it would turn the
    // loss into a win for Player2.
    mode_->winner = GameEnd::Player1Wins;  // the local player ran out of time
    Write({{"Leaver", "OPP"}});
    ServeFor(4.0);
    EXPECT_EQ(mode_->matchEnd.persistentWinner, GameEnd::Player1Wins);
    EXPECT_EQ(Logged("Other player left -> you win"), 0);
}

class BadTurnTextTest : public MoveExchangeTest,
                        public ::testing::WithParamInterface<std::pair<const char*, const char*>> {
};

TEST_P(BadTurnTextTest, EndsTheMatchAsALossWithTheLeaveSent) {
    StartOnlineMatch("OPP");
    OpponentPlays(GetParam().first, GetParam().second);
    ASSERT_TRUE(Serve([&] { return mode_->winner != GameEnd::Running; }));
    EXPECT_EQ(mode_->winner, GameEnd::Player1Wins);
    EXPECT_TRUE(Shown(kNoConnectionPopup));
    // The text is rejected as a whole before any step is played, even where its first pair, such
    // as 3/3 and 4/4, would be a legal move.
    EXPECT_EQ(Logged("Select target"), 0);
    ServeFor(1.0);
    EXPECT_EQ(Calls("MatchLeave").size(), 1u);
}

// In order: separators with nothing after them, a column outside 1 to 8, two sources for one
// target, an empty target, and a wrong separator within the squares.
INSTANTIATE_TEST_SUITE_P(MoveExchangeTest, BadTurnTextTest,
                         ::testing::Values(std::pair{"3/3;", "4/4;"}, std::pair{"9/3", "8/4"},
                                           std::pair{"3/3;5/5", "4/4"}, std::pair{"3/3", ""},
                                           std::pair{"3:3", "4:4"}));

// A turn that the local rules engine refuses: the boards disagree.
TEST_F(MoveExchangeTest, ARefusedReplayStepEndsTheMatchCleanly) {
    StartOnlineMatch("OPP");
    // Well-formed text, so it passes the parsing: mirrored it is 6/6 -> 4/4, a jump over the empty
    // 5/5, which only the rules engine can refuse.
    OpponentPlays("3/3", "5/5");
    ASSERT_TRUE(Serve([&] { return mode_->winner != GameEnd::Running; }));
    EXPECT_EQ(Logged("Failed to do action"), 1);
    EXPECT_EQ(mode_->winner, GameEnd::Player1Wins);
    EXPECT_TRUE(Shown(kNoConnectionPopup));
    EXPECT_FALSE(exchange_->IsGameRunning());
    ASSERT_TRUE(Serve([&] { return InState(States::Result); }));
}

TEST_F(MoveExchangeTest, AMatchThatClosesUnderARunningGameEndsItAsALeave) {
    StartOnlineMatch("ME");
    // From here on the server answers with no records at all. The local player counts as the
    // leaver, so the opponent gets the win.
    data_ = json::object();
    ASSERT_TRUE(Serve([&] { return mode_->winner != GameEnd::Running; }));
    EXPECT_EQ(Logged("data null after match started"), 1);
    EXPECT_EQ(mode_->winner, GameEnd::Player1Wins);
    EXPECT_EQ(mode_->matchEnd.LastLeaver, Players::Player2);
    EXPECT_TRUE(Shown(kNoConnectionPopup));
    // Home still leads back to the menu.
    ASSERT_TRUE(Serve([&] { return InState(States::Result); }));
    mode_->ActionGoHome(true);
    ASSERT_TRUE(Serve([&] { return InState(States::MainMenu); }));
}

// Here the request itself fails, so nothing is known about the opponent and the match is lost. In
// the next test the server does answer, with a false result, and that is a win by timeout.
TEST_F(MoveExchangeTest, ATurnThatCannotBeSentIsAFailedMatchNotAWin) {
    StartOnlineMatch("ME");
    actionFails_ = true;
    LocalPlays({3, 3}, {4, 4});
    ASSERT_TRUE(Serve([&] { return mode_->winner != GameEnd::Running; }));
    EXPECT_EQ(mode_->winner, GameEnd::Player1Wins);
    EXPECT_TRUE(Shown(kNoConnectionPopup));
    EXPECT_FALSE(Shown("OpponentTimeout"));
}

TEST_F(MoveExchangeTest, ARefusedTurnCountsAsTheOpponentsTimeout) {
    StartOnlineMatch("ME");
    actionResult_ = false;
    LocalPlays({3, 3}, {4, 4});
    ASSERT_TRUE(Serve([&] { return mode_->winner != GameEnd::Running; }));
    EXPECT_EQ(mode_->winner, GameEnd::Player2Wins);
    EXPECT_TRUE(Shown("OpponentTimeout"));
}

TEST_F(MoveExchangeTest, AReplayStopsWhenItsMatchCloses) {
    StartOnlineMatch("OPP");
    OpeningToDoubleCapture();
    OpponentPlays("8/4;6/6", "6/6;4/4");
    // Stops between the two jumps, so the match closes while the second is still waiting; its
    // "Select target 3/3" must then never be logged.
    ASSERT_TRUE(Serve([&] { return Logged("Move target 3/3") == 1; }));
    session::GameMode::GameEnd.Raise(session::GameEndResult{}, false);
    ServeFor(3.0);
    EXPECT_EQ(Logged("Select target 3/3"), 0);
    EXPECT_FALSE(exchange_->IsReplaying());
}

TEST_F(MoveExchangeTest, TheRestartIsIgnoredOnline) {
    StartOnlineMatch("ME");
    // Kept only to compare addresses. A new game could be given the same address, so the count of
    // started matches is checked too.
    const rules::Checkers* game = mode_->GameInstance.get();
    session::GameScreenActions::actionRestart.Raise();
    ServeFor(1.0);
    EXPECT_EQ(mode_->GameInstance.get(), game);
    EXPECT_EQ(Logged("[GameMode] Match started"), 1);
}

// The local clock runs out before the server's: the claim is made again until it holds.
TEST_F(MoveExchangeTest, ARefusedTimeoutClaimIsMadeAgainUntilTheServerAcceptsIt) {
    StartOnlineMatch("OPP");
    // timeoutResult_ is false by default, so the first two claims are refused. With 3 s between
    // claims, the 10 s below leave room for the third, which is accepted and must be the last.
    ASSERT_TRUE(Serve([&] { return Calls("MatchTimeout").size() == 2; }, 45.0));
    EXPECT_EQ(Logged("Timeout claim refused -> claim again in 3 s"), 2);
    timeoutResult_ = true;
    ASSERT_TRUE(Serve([&] { return mode_->winner != GameEnd::Running; }, 10.0));
    EXPECT_EQ(mode_->winner, GameEnd::Player2Wins);
    EXPECT_TRUE(Shown("OpponentTimeout"));
    EXPECT_EQ(Calls("MatchTimeout").size(), 3u);
}

}  // namespace
}  // namespace online::testing
