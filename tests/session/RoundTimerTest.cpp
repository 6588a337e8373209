/*
 * Runs a turn timer on a simulated clock and checks when it warns, expires, pauses and ends. The
 * fixture collects state changes with their times, progress values and log lines, and the tests
 * step the frames and then compare what was collected. A run begins with Start and must be stopped
 * or cancelled before another can begin, even after it has expired. The win and player switch
 * events of the rules engine are static, so tests raise them directly to end a run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/scene/Scene.h"
#include "rules/Checkers.h"
#include "session/RoundTimer.h"
#include "settings/Storage.h"

namespace session {
namespace {

using States = TimerStates;

// A timer on an owner object, run on the simulated frame clock at 60 frames a second.
class RoundTimerTest : public ::testing::Test {
  protected:
    static constexpr double kFrame = 1.0 / 60.0;

    // The settings are written before the timer is built. They give a first phase of 37.5 * 0.65 =
    // 24.375, rounded to 24 s, and a last phase of 37.5 * 0.20 = 7.5, rounded to 8 s, so a full
    // turn runs out after 32 s.
    RoundTimerTest()
        : logs_([this](engine::LogLevel, std::string_view line) { lines_.emplace_back(line); }) {
        auto& storage = settings::Storage::Instance();
        storage.TimerLength = 37.5f;
        storage.TimerWarning = 0.65f;
        storage.TimerWarningLast = 0.85f;
        // The scene owns the object and owner_ only points to it, so it stays valid while runtime_
        // keeps the scene.
        owner_ = &runtime_.Scenes().CreateScene("Timer").AddRoot(
            std::make_unique<engine::SceneObject>("GameMode"));
        timer_ = std::make_unique<RoundTimer>(*owner_);
        changes_ = timer_->OnChange.Subscribe([this](States s) {
            states_.push_back({runtime_.Time(), s});
        });
        progress_ = timer_->OnTimeChange.Subscribe(
            [this](std::optional<float> p) { progress_values_.push_back(p); });
    }

    void RunUntil(double time) {
        // Adding up sixtieths of a second leaves small rounding errors. The 1e-9 keeps a clock
        // that is just short of the target from running one frame too many.
        while (runtime_.Time() + 1e-9 < time)
            runtime_.Frame(kFrame);
    }
    // Simulated time of the first change to the state after `from`; -1 when none came.
    double At(States state, double from = -1.0) const {
        // The comparison is strict, and the default of -1 lets a change at time 0 count, such as
        // the Started raised by Start(0).
        for (auto& [t, s] : states_)
            if (s == state && t > from)
                return t;
        return -1.0;
    }
    int Count(States state) const {
        int n = 0;
        for (auto& [t, s] : states_)
            n += s == state;
        return n;
    }
    int Logged(const std::string& text) const {
        int n = 0;
        // Counts matching lines, so a text that occurs twice in one line counts once.
        for (auto& l : lines_)
            n += l.find(text) != std::string::npos;
        return n;
    }

    // Members are destroyed in reverse order: the subscriptions go before the timer, the log sink
    // before lines_ that it writes to, and the runtime after all that depends on it.
    engine::Runtime runtime_;
    std::vector<std::string> lines_;
    engine::LogSinkScope logs_;
    engine::SceneObject* owner_ = nullptr;
    std::unique_ptr<RoundTimer> timer_;
    std::vector<std::pair<double, States>> states_;
    std::vector<std::optional<float>> progress_values_;
    engine::Subscription changes_;
    engine::Subscription progress_;
};

TEST_F(RoundTimerTest, DefaultTurnWarnsAt24AndExpiresAt32) {
    // Without a pre-time, Started and the empty progress value are raised inside Start, before any
    // frame has run.
    timer_->Start(0.0f);
    EXPECT_TRUE(timer_->Active);
    EXPECT_EQ(Logged("Timer start"), 1);
    ASSERT_EQ(states_.size(), 1u);
    EXPECT_EQ(states_[0].second, States::Started);
    ASSERT_EQ(progress_values_.size(), 1u);
    EXPECT_FALSE(progress_values_[0].has_value()) << "a new turn is announced without a value";

    RunUntil(40.0);
    EXPECT_NEAR(At(States::WarningFirst), 24.0, kFrame);
    EXPECT_NEAR(At(States::WarningLast), 32.0, kFrame);
    EXPECT_EQ(At(States::Expired), At(States::WarningLast)) << "expiry follows in the same step";
    ASSERT_EQ(states_.size(), 4u);
    EXPECT_EQ(states_[3].second, States::Expired);

    // One progress value a second, rising to 1 at the last warning.
    ASSERT_EQ(progress_values_.size(), 1u + 24u + 8u);
    // Entry 0 is the empty value of the new turn and cannot be dereferenced, so the first pair
    // compared is 1 and 2.
    for (std::size_t i = 2; i < progress_values_.size(); ++i)
        EXPECT_GT(*progress_values_[i], *progress_values_[i - 1]);
    EXPECT_NEAR(*progress_values_.back(), 1.0f, 0.01f);

    // The run is over but stays active until it is cancelled.
    EXPECT_TRUE(timer_->Active);
    // An expired run still blocks a new one: this Start is refused with a log line until Stop
    // clears it.
    timer_->Start(0.0f);
    EXPECT_EQ(Logged("RoundTimer is active"), 1);
    timer_->Stop();
    EXPECT_FALSE(timer_->Active);
    EXPECT_EQ(Count(States::Closed), 0);
}

TEST_F(RoundTimerTest, PreTimeDelaysTheStart) {
    timer_->Start(2.5f);
    // The timer counts as active during the pre-time, although Started has not been raised yet.
    EXPECT_TRUE(timer_->Active);
    EXPECT_TRUE(states_.empty());
    RunUntil(40.0);
    EXPECT_NEAR(At(States::Started), 2.5, 0.2 + kFrame);
    // Deadlines are whole Unix seconds, so a phase may end up to a second early.
    const double first = At(States::WarningFirst) - At(States::Started);
    EXPECT_GE(first, 23.0);
    EXPECT_LE(first, 24.0 + kFrame);
    EXPECT_NEAR(At(States::WarningLast) - At(States::WarningFirst), 8.0, kFrame);
}

TEST_F(RoundTimerTest, StartingTwiceKeepsTheFirstRun) {
    timer_->Start(0.0f);
    RunUntil(5.0);
    timer_->Start(0.0f);
    EXPECT_EQ(Logged("RoundTimer is active"), 1);
    EXPECT_EQ(Logged("Timer start"), 1);
    RunUntil(40.0);
    EXPECT_EQ(Count(States::Started), 1);
    // Had the second Start replaced the run, the warning would have come at 29 s.
    EXPECT_NEAR(At(States::WarningFirst), 24.0, kFrame);
}

TEST_F(RoundTimerTest, WinClosesAndTurnChangeStopsQuietly) {
    timer_->Start(0.0f);
    RunUntil(3.0);
    rules::Checkers::GameWinner.Raise(rules::Players::Player2);
    EXPECT_FALSE(timer_->Active);
    ASSERT_EQ(states_.size(), 2u);
    EXPECT_EQ(states_[1].second, States::Closed);
    RunUntil(40.0);
    EXPECT_EQ(states_.size(), 2u) << "a closed run raises nothing more";

    // The next turn begins a fresh run; the turn change cancels it without an event.
    timer_->Start(0.0f);
    // Taken after Start, so both counts already include the Started state and the empty progress
    // value of this run.
    const std::size_t before = states_.size();
    const std::size_t progressBefore = progress_values_.size();
    RunUntil(45.0);
    rules::Checkers::OnPlayerSwitch.Raise(rules::Players::Player1);
    EXPECT_FALSE(timer_->Active);
    RunUntil(90.0);
    ASSERT_EQ(states_.size(), before);
    EXPECT_EQ(states_.back().second, States::Started);
    // The run lasted from 40 to 45 s, which makes five values at one a second.
    EXPECT_EQ(progress_values_.size(), progressBefore + 5u);

    // A win without a run changes nothing.
    rules::Checkers::GameWinner.Raise(rules::Players::Player1);
    EXPECT_EQ(Count(States::Closed), 1);
}

TEST_F(RoundTimerTest, ListenerStoppingTheTimerEndsTheRun) {
    // The empty value raised by Start is skipped, so the timer is stopped from within its own
    // event at the first counted second. That leaves two progress values and the Started state.
    auto stopper = timer_->OnTimeChange.Subscribe([this](std::optional<float> p) {
        if (p)
            timer_->Stop();
    });
    timer_->Start(0.0f);
    RunUntil(40.0);
    EXPECT_FALSE(timer_->Active);
    EXPECT_EQ(progress_values_.size(), 2u);
    EXPECT_EQ(states_.size(), 1u);
}

TEST_F(RoundTimerTest, PauseDoesNotExtendTheFirstPhase) {
    timer_->Start(0.0f);
    RunUntil(5.5);
    timer_->Pause();
    EXPECT_NEAR(*timer_->Paused, 5.5f, 0.01f);
    RunUntil(12.0);
    // The count is taken well after the pause began, so only values raised between 12 and 15.5 s
    // would fail the check.
    const std::size_t heldAt = progress_values_.size();
    RunUntil(15.5);
    EXPECT_EQ(progress_values_.size(), heldAt) << "the run is held while paused";
    timer_->Unpause();
    EXPECT_FALSE(timer_->Paused.has_value());
    EXPECT_EQ(Logged("Pause end: time cost 10"), 1);
    RunUntil(45.0);
    // The first warning keeps its deadline 24 seconds after the turn began (at most one check
    // of the held run later), not 34.
    EXPECT_GE(At(States::WarningFirst), 24.0 - kFrame);
    EXPECT_LT(At(States::WarningFirst), 25.0);
    EXPECT_NEAR(At(States::WarningLast) - At(States::WarningFirst), 8.0, 1.0);
}

TEST_F(RoundTimerTest, PauseLastingPastTheFirstPhaseIsCreditedAndTheWarningWaitsForIt) {
    timer_->Start(0.0f);
    RunUntil(20.5);
    timer_->Pause();
    RunUntil(30.5);
    // The deadline at 24 s passed during the pause, yet the warning has to wait for Unpause.
    EXPECT_EQ(At(States::WarningFirst), -1.0) << "no warning while the game is paused";
    timer_->Unpause();
    EXPECT_EQ(Logged("Pause end: time cost 10"), 1);
    RunUntil(45.0);
    // The held run takes the ten seconds as spent: the warning follows the pause's end within
    // one check, with no more seconds counted, and the last phase keeps its full length.
    EXPECT_GE(At(States::WarningFirst), 30.5);
    EXPECT_LT(At(States::WarningFirst), 30.5 + 0.1 + 2 * kFrame);
    EXPECT_NEAR(At(States::WarningLast) - At(States::WarningFirst), 8.0, 1.0);
    EXPECT_EQ(Count(States::Expired), 1);
}

TEST_F(RoundTimerTest, MisuseOnlyWarns) {
    // Without a run, each of the three calls logs the same line and changes nothing.
    timer_->Stop();
    timer_->Pause();
    timer_->Unpause();
    EXPECT_EQ(Logged("RoundTimer not active"), 3);
    timer_->Start(0.0f);
    timer_->Unpause();
    EXPECT_EQ(Logged("RoundTimer not paused"), 1);
    timer_->Pause();
    timer_->Pause();
    EXPECT_EQ(Logged("RoundTimer already paused"), 1);
    EXPECT_TRUE(timer_->Active);
    EXPECT_TRUE(timer_->Paused.has_value());
    // Cancelling clears the pause with the run.
    timer_->Cancel(false);
    // Cancel(false) raises no Closed, so Started stays the only state.
    EXPECT_FALSE(timer_->Paused.has_value());
    EXPECT_EQ(states_.size(), 1u);
}

TEST_F(RoundTimerTest, EndOfLifeUnsubscribes) {
    // The static events may have other listeners, so the counts are compared with each other. The
    // timer accounts for one listener on each event, which must go when it is destroyed.
    const std::size_t switches = rules::Checkers::OnPlayerSwitch.ListenerCount();
    const std::size_t winners = rules::Checkers::GameWinner.ListenerCount();
    timer_->Start(0.0f);
    RunUntil(2.0);
    timer_.reset();
    EXPECT_EQ(rules::Checkers::OnPlayerSwitch.ListenerCount(), switches - 1);
    EXPECT_EQ(rules::Checkers::GameWinner.ListenerCount(), winners - 1);
    RunUntil(40.0);
    // Destroying the timer also drops its pending run: no warning follows, although the frames go
    // on past 32 s.
    EXPECT_EQ(states_.size(), 1u);
}

TEST(RoundTimerRounding, WholeSecondsRoundHalvesToEven) {
    // Halves go to the even neighbour: 2.5 gives 2, but 1.5 and 7.5 give 2 and 8. In double, 0.85
    // - 0.65 comes out just under 0.2 and the product just under 7.5, and the last case requires 8
    // all the same. Rounding that tiny error down would shorten the last phase to 7 s.
    const std::pair<double, int> cases[] = {
        {24.375, 24},
        {7.5, 8},
        {2.5, 2},
        {0.5, 0},
        {1.5, 2},
        {31.875, 32},
        {0.49, 0},
        {-0.5, 0},
        {-1.5, -2},
        {10.0, 10},
        {37.5f * 0.65f, 24},
        {37.5f * (0.85f - 0.65f), 8},
        {37.5 * (0.85 - 0.65), 8},
    };
    for (auto [seconds, whole] : cases)
        EXPECT_EQ(RoundTimer::WholeSeconds(seconds), whole) << seconds;
}

}  // namespace
}  // namespace session
