/*
 * Checks that a search tree can follow a live match and still equal a tree built from scratch.
 * Play makes a step on the match first and then moves the tree's root to the matching child;
 * PrepareRoot then checks or fills that root before the next Calculate. Shape flattens two plies
 * into a list, so that a reused tree and a fresh one can be compared by moves, scores and order.
 * Other cases cover a move the tree does not hold, a root never expanded and a tree of another
 * position.
 */
#include <algorithm>

#include "Fixtures.h"

namespace ai::test {
namespace {

using rules::Players;

class TreeReuseTest : public AiTest {
  protected:
    // Plays one step on the live match and lets the tree follow it, as the session does.
    static void Play(rules::Checkers& match, AIController& controller, AIMove move) {
        // A selection may still stand from the step before, as in a multiple capture; it is then
        // kept, not made anew.
        if (!match.HasSelection()) {
            // A failed ASSERT leaves only this helper, not the test that called it, so the test
            // runs on after the failure.
            ASSERT_TRUE(match.DoSelect(move.origin));
        }
        ASSERT_TRUE(match.DoAction(move.target.X, move.target.Y));
        controller.MoveTreeForward(move.origin.X, move.origin.Y, move.target.X, move.target.Y);
    }

    // The children and grandchildren with their scores, in order.
    static std::vector<std::pair<AIMove, double>> Shape(const TreeNode& root) {
        // Each child is followed at once by its replies, so a change in generation order shows as
        // well as a changed score. Deeper plies are not listed, but their scores feed those of the
        // replies.
        std::vector<std::pair<AIMove, double>> shape;
        for (const TreeNode& child : root.Children) {
            shape.emplace_back(MoveOf(child), child.Data.miniMax);
            for (const TreeNode& reply : child.Children)
                shape.emplace_back(MoveOf(reply), reply.Data.miniMax);
        }
        return shape;
    }
};

TEST_F(TreeReuseTest, AbsentMoveLeavesTheRoot) {
    const rules::Checkers match = MatchOf({{"B6", 'M'}, {"D6", 'M'}, {"C3", 'm'}, {"E3", 'm'}});
    AIController controller;
    controller.PrepareRoot(match);
    controller.Calculate(1, {});
    const auto before = Shape(controller.GetMoveTree().Root);
    const double score = controller.GetMoveTree().Root.Data.miniMax;
    controller.MoveTreeForward(2, 6, 4, 4);  // not a step of this position
    EXPECT_EQ(Shape(controller.GetMoveTree().Root), before);
    EXPECT_EQ(controller.GetMoveTree().Root.Data.miniMax, score);
}

TEST_F(TreeReuseTest, UnexpandedRootIsFilledFromTheLiveMatchLater) {
    rules::Checkers match =
        MatchOf({{"B6", 'M'}, {"D6", 'M'}, {"C3", 'm'}, {"E3", 'm'}}, Players::Player2);
    // PrepareRoot is left out on purpose, so the tree has no children when the first step arrives.
    AIController controller;
    Play(match, controller, {Square("C3"), Square("D4")});
    EXPECT_TRUE(controller.GetMoveTree().Root.IsEmpty());
    EXPECT_FALSE(controller.GetMoveTree().Root.Data.HasPosition());
    controller.PrepareRoot(match);
    const TreeData& root = controller.GetMoveTree().Root.Data;
    ASSERT_TRUE(root.HasPosition());
    EXPECT_EQ(*root.board, match.GetBoard());
    // Player2 made the step, so the filled root has Player1 to move.
    EXPECT_EQ(root.active, Players::Player1);
    EXPECT_EQ(root.MandatoryCapture, match.HasMandatoryCapture());
}

// Following moves into a reused tree, horizon nodes included, gives the same tree as a fresh
// search of the position reached.
TEST_F(TreeReuseTest, ReusedTreeMatchesAFreshSearch) {
    struct Case {
        const char* what;
        rules::RuleSet ruleSet;
        Pieces pieces;
        std::vector<AIMove> moves;
    };
    // An empty move list means that the moves are taken from the search itself, as for the flying
    // kings.
    const Case cases[] = {
        {"men, English",
         rules::RuleSet::English,
         {{"B6", 'M'}, {"D6", 'M'}, {"F6", 'M'}, {"C3", 'm'}, {"E3", 'm'}, {"G3", 'm'}},
         {{Square("F6"), Square("G5")}, {Square("E3"), Square("F4")}}},
        {"flying kings, Brazilian",
         rules::RuleSet::Brazilian,
         {{"F8", 'K'},
          {"A5", 'K'},
          {"F4", 'K'},
          {"E1", 'K'},
          {"A7", 'k'},
          {"F6", 'k'},
          {"A1", 'k'},
          {"G1", 'k'}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseRules(c.ruleSet);
        rules::Checkers match = MatchOf(c.pieces);
        AIController reused;
        reused.PrepareRoot(match);
        // Depth 2 gives three plies of plain moves. After two of them are played, the root's
        // children are the old horizon nodes, and these have no boards.
        reused.Calculate(2, {});
        std::vector<AIMove> moves = c.moves;
        if (moves.empty()) {
            // The first move of the search and the first reply to it.
            const TreeNode& first = reused.GetMoveTree().Root.Children.front();
            // MoveOf returns values, so the moves stay valid when Play replaces the nodes that
            // first refers to.
            moves = {MoveOf(first), MoveOf(first.Children.front())};
        }
        for (const AIMove& move : moves)
            Play(match, reused, move);
        const auto& kept = reused.GetMoveTree().Root.Children;
        ASSERT_FALSE(kept.empty());
        EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [](const TreeNode& c) {
            return !c.Data.end && !c.Data.HasPosition();
        })) << "the kept horizon nodes have their positions rebuilt";
        reused.PrepareRoot(match);
        // Going one ply deeper forces the kept horizon nodes to be expanded, which works only once
        // their positions are rebuilt from the root's.
        reused.Calculate(1, {});

        AIController fresh;
        fresh.PrepareRoot(match);
        fresh.Calculate(1, {});
        // Scores are compared exactly, without tolerance: both trees must evaluate the very same
        // positions.
        EXPECT_EQ(Shape(reused.GetMoveTree().Root), Shape(fresh.GetMoveTree().Root));
        EXPECT_EQ(reused.ChooseBestMove(), fresh.ChooseBestMove());
    }
}

// A whole game with the tree following every step: at each turn the reused tree is the one a
// fresh search of the live position builds.
TEST_F(TreeReuseTest, ReusedTreeStaysExactOverAGame) {
    for (const rules::RuleSet ruleSet : {rules::RuleSet::English, rules::RuleSet::Brazilian}) {
        SCOPED_TRACE(rules::RuleSetName(ruleSet));
        UseRules(ruleSet);
        rules::Checkers match(Players::Player1, rules::Board::Initial(), false, std::nullopt);
        AIController reused;
        int steps = 0;
        // The cap of 80 steps ends games that varied moves might prolong without a winner.
        for (; steps < 80 && match.GetWinner() == rules::GameEnd::Running; ++steps) {
            reused.PrepareRoot(match);
            reused.Calculate(2, {});
            AIController fresh;
            fresh.PrepareRoot(match);
            fresh.Calculate(2, {});
            ASSERT_EQ(Shape(reused.GetMoveTree().Root), Shape(fresh.GetMoveTree().Root))
                << "step " << steps;
            // Varied moves rather than the best take the game through captures and crownings.
            const auto& children = reused.GetMoveTree().Root.Children;
            ASSERT_FALSE(children.empty());
            // The step number picks the child in rotation: step 7 with three children takes index
            // 1. The move is copied out, because Play then changes the tree that children refers
            // to.
            const auto move = MoveOf(children[static_cast<std::size_t>(steps) % children.size()]);
            Play(match, reused, move);
        }
        // Guards against a game that ends so early that the comparison would prove little.
        EXPECT_GT(steps, 20);
    }
}

TEST_F(TreeReuseTest, TreeOfAnotherPositionIsNotReused) {
    AIController controller;
    controller.PrepareRoot(MatchOf({{"B6", 'M'}, {"C3", 'm'}}));
    controller.Calculate(1, {});
    // Same piece count and same side to move; only the square of Player1's man differs, so the
    // board itself has to be compared.
    const rules::Checkers other = MatchOf({{"H6", 'M'}, {"C3", 'm'}});
    controller.PrepareRoot(other);
    // The old children are dropped, and the root now holds the new position, ready to be expanded.
    EXPECT_TRUE(controller.GetMoveTree().Root.IsEmpty());
    EXPECT_EQ(*controller.GetMoveTree().Root.Data.board, other.GetBoard());
}

}  // namespace
}  // namespace ai::test
