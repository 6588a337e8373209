// The autoplay run's watch over a match: a match in which no turn comes for a minute of
// simulated time ends the run with exit code 1; a match that moves on does not.
#include "app/AutoPlay.h"

#include "MatchFixture.h"

namespace session::test {
namespace {

using rules::RuleSet;
using settings::ColorSelectionTypes;

class AutoPlayStallTest : public MatchFixture {
  protected:
    void StartAutoPlay() {
        StartMatchSession();
        Choose(RuleSet::English, ColorSelectionTypes::White);  // the computer starts
        app::AutoPlaySettings settings;
        settings.enabled = true;
        settings.rules = RuleSet::English;
        settings.difficulty = 1;
        runtime_.Scenes()
            .Persistent()
            .AddRoot(std::make_unique<engine::SceneObject>("AutoPlay"))
            .AddComponent<app::AutoPlayer>(settings, false);
        ReachMainMenu();
        ASSERT_TRUE(RunUntil([&] { return InState(States::Game) && mode_->GameInstance; }));
    }
};

TEST_F(AutoPlayStallTest, AMatchWithoutATurnForAMinuteEndsTheRunWithExitCodeOne) {
    StartAutoPlay();
    // Still in the wait before the first turn: the session takes the computer for busy, so
    // no side ever moves.
    ASSERT_GT(mode_->RunningAnimationTime, 0.0f);
    mode_->computer.RunningAIAction = true;
    const double stuckFrom = runtime_.Time();
    ASSERT_TRUE(RunUntil([&] { return runtime_.QuitRequested(); }, 70.0));
    EXPECT_EQ(runtime_.ExitCode(), 1);
    EXPECT_GE(runtime_.Time() - stuckFrom, app::AutoPlayer::kStallSeconds);
    EXPECT_LT(runtime_.Time() - stuckFrom, app::AutoPlayer::kStallSeconds + 1.0);
    EXPECT_EQ(mode_->tally.RoundsCountPlayer, 0);
}

TEST_F(AutoPlayStallTest, AMatchThatMovesOnIsNotAStall) {
    StartAutoPlay();
    RunUntil([&] { return runtime_.QuitRequested(); }, 90.0);
    EXPECT_FALSE(runtime_.QuitRequested() && runtime_.ExitCode() != 0);
    EXPECT_GT(mode_->persistentTally.RoundsCountPlayer, 10);
}

}  // namespace
}  // namespace session::test
