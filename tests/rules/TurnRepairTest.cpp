// Resuming a turn in the middle of a multiple capture, and ending a turn where it stands.
#include "RulesTestSupport.h"

namespace rules::testing {
namespace {

class TurnRepairTest : public RulesTest {};

TEST_F(TurnRepairTest, ResumedCaptureMarksOnlyTheSelectedTokensContinuation) {
    UseRules(RuleSet::English);
    // Player2 went C3 over D4 to E5 (D4 taken, still standing) and goes on over F6; F2 could
    // take G3 in a fresh turn.
    Board board = Pieces({{"E5", 'm'}, {"F2", 'm'}, {"D4", 'M'}, {"F6", 'M'}, {"G3", 'M'}});
    board.SetState(4, 4, Specials::Used);
    Checkers match =
        Checkers::ResumeCapture(Players::Player2, board, TokenData(5, 5), probe::Limits::Active());
    EXPECT_TRUE(match.HasMandatoryCapture());
    EXPECT_EQ(match.GetBoard().UsedMarks(), Board::Mask(4, 4));
    EXPECT_EQ(match.GetBoard().SourceMarks(), Board::Mask(5, 5));
    EXPECT_EQ(match.GetBoard().TargetMarks(), Board::Mask(6, 6));
    ASSERT_TRUE(match.GetSelection());
    EXPECT_EQ(match.GetSelection()->Position(), Sq("E5"));
    // The taken token cannot be taken again and stays until the turn ends.
    ASSERT_TRUE(match.DoAction(7, 7));
    EXPECT_EQ(match.GetActivePlayer(), Players::Player1);
    EXPECT_FALSE(match.GetBoard().Occupied(4, 4));
    EXPECT_FALSE(match.GetBoard().Occupied(6, 6));

    // A selection that cannot go on capturing resumes as a plain turn.
    Checkers plain = Checkers::ResumeCapture(Players::Player2, Pieces({{"A1", 'm'}, {"H8", 'M'}}),
                                             TokenData(1, 1), probe::Limits::Active());
    EXPECT_FALSE(plain.GetSelection());
    EXPECT_EQ(plain.GetBoard().UsedMarks(), 0u);
}

TEST_F(TurnRepairTest, PassTurnEndsTheTurnAsACompletedStepWould) {
    UseRules(RuleSet::English);
    // Player1 went E7 over D6 to C5 and is stuck in the middle of its capture.
    Board board = Pieces({{"C5", 'M'}, {"D6", 'm'}, {"B4", 'm'}});
    board.SetState(4, 6, Specials::Used);
    Checkers match =
        Checkers::ResumeCapture(Players::Player1, board, TokenData(3, 5), probe::Limits::Active());
    std::vector<Players> switched;
    engine::Subscription s =
        Checkers::OnPlayerSwitch.Subscribe([&](Players p) { switched.push_back(p); });
    match.PassTurn(Players::Player2);
    EXPECT_EQ(switched, std::vector<Players>{Players::Player2});
    EXPECT_EQ(match.GetActivePlayer(), Players::Player2);
    EXPECT_FALSE(match.GetSelection());
    EXPECT_FALSE(match.GetBoard().Occupied(4, 6));
    EXPECT_EQ(match.GetCleanList(), std::vector<int32_t>{4 + 100 * 6});
    // The winner check ran for Player2: B4 must take C5.
    EXPECT_TRUE(match.HasMandatoryCapture());
    EXPECT_EQ(match.GetBoard().SourceMarks(), Board::Mask(2, 4));
    EXPECT_EQ(match.GetWinner(), GameEnd::Running);

    // A side left without tokens has lost.
    std::vector<Players> winners;
    engine::Subscription w =
        Checkers::GameWinner.Subscribe([&](Players p) { winners.push_back(p); });
    Checkers lost(Players::Player1, Pieces({{"H8", 'M'}}), false, std::nullopt);
    lost.PassTurn(Players::Player2);
    EXPECT_EQ(lost.GetWinner(), GameEnd::Player1Wins);
    EXPECT_EQ(winners, std::vector<Players>{Players::Player1});
}

}  // namespace
}  // namespace rules::testing
