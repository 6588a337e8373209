/*
 * Checks the tree that Calculate builds: which nodes are expanded, which keep a board and how
 * scores reach the root. Most tests prepare a root from a small position, search to a fixed depth
 * and compare the nodes with an evaluation made independently of the search. Depth 0 already
 * expands the root, and each further depth adds a ply. A parent takes the largest score of its
 * children on both players' levels, and a capture in progress is followed past the depth limit.
 */
#include <algorithm>

#include "Fixtures.h"

namespace ai::test {
namespace {

using rules::Players;

class SearchTest : public AiTest {};

// The score a horizon child got at creation is the evaluation of its position.
double EvaluationOf(TreeNode& child, const TreeNode& parent) {
    // Only the move is copied, so the position is rebuilt in the copy and the child under test
    // stays without a board.
    TreeNode copy;
    copy.Data.originX = child.Data.originX;
    copy.Data.originY = child.Data.originY;
    copy.Data.targetX = child.Data.targetX;
    copy.Data.targetY = child.Data.targetY;
    EXPECT_TRUE(AIController::RebuildPosition(copy, parent));
    const rules::Board& board = *copy.Data.board;
    return AIController::CalculateBoardScore(board, Players::Player1,
                                             std::popcount(board.TargetMarks() & board.Records()));
}

TEST_F(SearchTest, WinningMoveKeepsItsScoreAtEveryDepth) {
    UseRules(rules::RuleSet::English);
    // A3-B2 shuts Player2's last man in on A1; the other moves let the game go on.
    for (int32_t depth = 0; depth <= 3; ++depth) {
        SCOPED_TRACE(depth);
        const rules::Checkers match = MatchOf({{"A1", 'm'}, {"A3", 'M'}, {"C3", 'M'}, {"H8", 'M'}});
        AIController controller;
        controller.PrepareRoot(match);
        controller.Calculate(depth, {});
        const TreeNode& root = controller.GetMoveTree().Root;
        ASSERT_GT(root.Children.size(), 1u);
        // The winning move is found by its end flag rather than by its place, which would tie the
        // test to the generation order.
        const auto win = std::find_if(root.Children.begin(), root.Children.end(),
                                      [](const TreeNode& c) { return c.Data.end; });
        ASSERT_NE(win, root.Children.end());
        EXPECT_EQ(MoveOf(*win), (AIMove{Square("A3"), Square("B2")}));
        // A won game has the fixed score 1000, whatever the remaining depth.
        EXPECT_EQ(win->Data.miniMax, 1000.0);
        // The game is over after this move, so the node has no replies and needs no board, even at
        // depth 3.
        EXPECT_TRUE(win->IsEmpty());
        EXPECT_FALSE(win->Data.HasPosition());
        EXPECT_EQ(root.Data.miniMax, 1000.0);
        EXPECT_EQ(controller.ChooseBestMove(), MoveOf(*win));
    }
}

TEST_F(SearchTest, DepthZeroScoresTheRootsChildrenAtCreation) {
    const rules::Checkers match = MatchOf({{"B6", 'M'}, {"D6", 'M'}, {"C3", 'm'}, {"E3", 'm'}});
    AIController controller;
    controller.PrepareRoot(match);
    controller.Calculate(0, {});
    TreeNode& root = controller.GetMoveTree().Root;
    // Each of the two men has two forward steps: B6 to A5 or C5, and D6 to C5 or E5.
    ASSERT_EQ(root.Children.size(), 4u);
    // Board scores stay above zero, so 0.0 is a low enough start for the maximum.
    double best = 0.0;
    for (TreeNode& child : root.Children) {
        EXPECT_TRUE(child.IsEmpty());
        EXPECT_FALSE(child.Data.HasPosition()) << "a horizon node keeps no board";
        // A plain step ends the turn, so the child already belongs to the opponent.
        EXPECT_EQ(child.Data.active, Players::Player2);
        EXPECT_DOUBLE_EQ(child.Data.miniMax, EvaluationOf(child, root));
        best = std::max(best, child.Data.miniMax);
    }
    EXPECT_EQ(root.Data.miniMax, best);
    EXPECT_FALSE(root.Data.Data) << "work data is dropped once the node is expanded";
    EXPECT_TRUE(root.Data.HasPosition());
}

TEST_F(SearchTest, DepthOneTakesTheLargestReplyScore) {
    const rules::Checkers match = MatchOf({{"B6", 'M'}, {"D6", 'M'}, {"C3", 'm'}, {"E3", 'm'}});
    AIController controller;
    controller.PrepareRoot(match);
    controller.Calculate(1, {});
    TreeNode& root = controller.GetMoveTree().Root;
    ASSERT_EQ(root.Children.size(), 4u);
    double best = -1e9;
    for (TreeNode& child : root.Children) {
        ASSERT_FALSE(child.IsEmpty());
        // Unlike a horizon node, an expanded child keeps its board; EvaluationOf needs it to
        // rebuild the replies.
        EXPECT_TRUE(child.Data.HasPosition());
        double replies = -1e9;
        for (TreeNode& reply : child.Children) {
            EXPECT_EQ(reply.Data.active, Players::Player1);
            EXPECT_DOUBLE_EQ(reply.Data.miniMax, EvaluationOf(reply, child));
            replies = std::max(replies, reply.Data.miniMax);
        }
        // The maximum on Player2's level too: no minimising level.
        EXPECT_EQ(child.Data.miniMax, replies);
        best = std::max(best, child.Data.miniMax);
    }
    EXPECT_EQ(root.Data.miniMax, best);
}

TEST_F(SearchTest, MultipleCaptureIsFollowedPastTheHorizon) {
    // A7xC5xE3: two steps of the same man, then Player2 moves on with H2.
    const rules::Checkers match = MatchOf({{"A7", 'M'}, {"B6", 'm'}, {"D4", 'm'}, {"H2", 'm'}});
    ASSERT_TRUE(match.HasMandatoryCapture());
    AIController controller;
    controller.PrepareRoot(match);
    // Depth 0 would normally stop after one ply; here the second jump is searched as well, because
    // the capture is not finished.
    controller.Calculate(0, {});
    const TreeNode& root = controller.GetMoveTree().Root;
    ASSERT_EQ(root.Children.size(), 1u);
    const TreeNode& first = root.Children[0];
    EXPECT_EQ(MoveOf(first), (AIMove{Square("A7"), Square("C5")}));
    // The same man must jump again, so the turn stays with Player1 until E3 is reached.
    EXPECT_EQ(first.Data.active, Players::Player1);
    ASSERT_EQ(first.Children.size(), 1u);
    const TreeNode& second = first.Children[0];
    EXPECT_EQ(MoveOf(second), (AIMove{Square("C5"), Square("E3")}));
    EXPECT_EQ(second.Data.active, Players::Player2);
    EXPECT_GT(second.Data.miniMax, 0.0);
    // The score of the finished capture passes up unchanged, since each level has a single child.
    EXPECT_EQ(first.Data.miniMax, second.Data.miniMax);
    EXPECT_EQ(root.Data.miniMax, second.Data.miniMax);
}

TEST_F(SearchTest, CompulsoryCaptureExpandsOnlyCapturingTokensSilently) {
    // The king on B8 must take C7's man or not, the men elsewhere could move but may not; the
    // king's plain steps are offered by its options and refused without a word.
    const rules::Checkers match =
        MatchOf({{"B8", 'K'}, {"C7", 'm'}, {"G7", 'M'}, {"H6", 'M'}, {"A1", 'm'}, {"E1", 'm'}});
    ASSERT_TRUE(match.HasMandatoryCapture());
    // Only lines logged by the search itself count in the checks below.
    lines_.clear();
    AIController controller;
    controller.PrepareRoot(match);
    controller.Calculate(0, {});
    const TreeNode& root = controller.GetMoveTree().Root;
    ASSERT_FALSE(root.IsEmpty());
    for (const TreeNode& child : root.Children) {
        EXPECT_EQ(rules::Coords(child.Data.originX, child.Data.originY), Square("B8"));
        // From B8 the jump over C7 can land on D6 at the nearest, where x is 4; a plain step would
        // end on A7, where x is 1.
        EXPECT_GE(child.Data.targetX, 4) << "every child jumps over C7";
    }
    // These three texts would show that a refused step had been reported as an error.
    EXPECT_EQ(LinesContaining("invalid action???"), 0);
    EXPECT_EQ(LinesContaining("INVALID"), 0);
    EXPECT_EQ(LinesContaining("ERROR"), 0);
}

TEST_F(SearchTest, NodeWithoutMovesIsLogged) {
    // Player1's only man is shut in, yet the node claims the turn: the anomaly is reported.
    TreeNode node;
    node.Data.active = Players::Player1;
    // Player1's men move towards y = 1, so the man on A1 has no square left to go to.
    node.Data.board = std::make_unique<rules::Board>(BoardOf({{"A1", 'M'}, {"H8", 'm'}}));
    // The node is built by hand instead of by PrepareRoot, so it needs its own work data before
    // CalculateNode can run.
    node.Data.Data = std::make_unique<CalcData>();
    AIController::CalculateNode(node, false);
    EXPECT_TRUE(node.IsEmpty());
    EXPECT_EQ(LinesContaining("ERROR - no valid moves in ai tree path"), 1);
    // The work data is released even when the expansion finds no move.
    EXPECT_FALSE(node.Data.Data);
}

}  // namespace
}  // namespace ai::test
