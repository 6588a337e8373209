/*
 * Exercises SearchAndChoose, which takes over a prepared controller, searches to a given depth and
 * returns the controller with either a move or the cancelled flag. The root is prepared on the
 * test's thread before the controller is handed over, and a worker's outcome is read only after
 * the join. The tests cover a full run, a stop during the search and a stop before it, and check
 * that a search keeps the profile it was prepared with.
 */
#include <chrono>
#include <latch>
#include <thread>

#include "Fixtures.h"
#include "ai/SearchTask.h"

namespace ai::test {
namespace {

using rules::Players;

class SearchTaskTest : public AiTest {};

TEST_F(SearchTaskTest, WorkerSearchesAndChooses) {
    UseRules(rules::RuleSet::English);
    const rules::Checkers match = MatchOf({{"A1", 'm'}, {"A3", 'M'}, {"C3", 'M'}, {"H8", 'M'}});
    auto controller = std::make_unique<AIController>();
    controller->PrepareRoot(match);
    SearchOutcome outcome;
    // The lambda captures locals by reference, so they are declared before the worker: on an early
    // return the jthread is destroyed, and so joined, first.
    std::jthread worker([&](std::stop_token token) {
        outcome = SearchAndChoose(std::move(controller), 3, token, MakeRandomSource(1));
    });
    // The join orders the worker's writes to outcome and to the collected log lines before the
    // reads below.
    worker.join();
    EXPECT_FALSE(outcome.cancelled);
    ASSERT_TRUE(outcome.controller);
    EXPECT_EQ(outcome.move, (AIMove{Square("A3"), Square("B2")}));
    EXPECT_EQ(LinesContaining("AI Stats ( max depth 3 ): "), 1);
    EXPECT_EQ(LinesContaining("Generation took: "), 1);
}

TEST_F(SearchTaskTest, StopFromAnotherThreadEndsARunningSearch) {
    // Depth 12 from the opening would run for hours; only the stop ends it.
    const rules::Checkers match(Players::Player1, rules::Board::Initial(), false, std::nullopt);
    auto controller = std::make_unique<AIController>();
    controller->PrepareRoot(match);
    SearchOutcome outcome;
    std::latch running(1);
    std::jthread worker([&](std::stop_token token) {
        running.count_down();
        outcome = SearchAndChoose(std::move(controller), 12, token, MakeRandomSource(1));
    });
    // The time counts from the worker's start: a loaded machine may start a thread late.
    running.wait();
    // The latch opens just before SearchAndChoose is called, so this pause gives the search time
    // to expand the root.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    worker.request_stop();
    worker.join();
    EXPECT_TRUE(outcome.cancelled);
    // A partly built tree yields no move, even though its root already has children.
    EXPECT_FALSE(outcome.move);
    ASSERT_TRUE(outcome.controller);
    EXPECT_FALSE(outcome.controller->GetMoveTree().Root.IsEmpty()) << "the search had started";
}

TEST_F(SearchTaskTest, StopBeforeTheStartExpandsNothing) {
    const rules::Checkers match(Players::Player1, rules::Board::Initial(), false, std::nullopt);
    auto controller = std::make_unique<AIController>();
    controller->PrepareRoot(match);
    std::stop_source stop;
    stop.request_stop();
    // Runs on the test's own thread; the token is already stopped when the call begins.
    const SearchOutcome outcome =
        SearchAndChoose(std::move(controller), 3, stop.get_token(), MakeRandomSource(1));
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.move);
    EXPECT_TRUE(outcome.controller->GetMoveTree().Root.IsEmpty());
}

TEST_F(SearchTaskTest, SearchUsesTheProfileCopiedWhenPrepared) {
    // Changing the shared profile while a search runs must not reach it.
    const rules::Checkers match = MatchOf({{"B6", 'M'}, {"D6", 'M'}, {"C3", 'm'}, {"E3", 'm'}});
    AIController::ActiveConfig.MAN = 11.0;
    AIController controller;
    controller.PrepareRoot(match);
    AIController::ActiveConfig.MAN = 1.0;
    // An empty token can never request a stop, so the search runs to its end.
    controller.Calculate(0, {});
    EXPECT_EQ(controller.Profile().MAN, 11.0);
    // The evaluation below is given no profile, so the shared one must hold 11.0 again for the
    // scores to be comparable.
    AIController::ActiveConfig.MAN = 11.0;
    const double expected = AIController::CalculateBoardScore(
        BoardOf({{"A5", 'M'}, {"D6", 'M'}, {"C3", 'm'}, {"E3", 'm'}}), Players::Player1, 0);
    // The first move generated is B6-A5, hence the man on A5 in the expected board.
    EXPECT_EQ(controller.GetMoveTree().Root.Children.front().Data.miniMax, expected);
}

}  // namespace
}  // namespace ai::test
