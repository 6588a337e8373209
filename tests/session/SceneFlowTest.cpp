/*
 * Runs the controller and the game mode through whole screen changes in simulated time, one
 * sixtieth of a second a frame. A test typically asks for a state through LoadState or a GameMode
 * action, steps frames until it is active with nothing pending, and then checks states, counters
 * and logged lines. Many checks count log texts, so rewording a message in the session code breaks
 * them.
 */
#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "engine/platform/Lifecycle.h"
#include "engine/widgets/Animator.h"

namespace session::test {
namespace {

using SceneFlowTest = SessionFixture;

TEST_F(SceneFlowTest, WalksFromTheFirstFrameThroughEveryScreen) {
    StartSession();
    ReachMainMenu();
    EXPECT_EQ(CountLogged("First Hook - pre init"), 1);
    EXPECT_LT(LoggedAt("State changed: None -> LoadingScreen"),
              LoggedAt("State changed: LoadingScreen -> MainMenu"));
    Frames(1);
    ASSERT_TRUE(mode_->menuControllerMain);

    PlayMatch();
    EXPECT_EQ(CountLogged("State changed: MainMenu -> Game"), 1);
    EXPECT_EQ(CountLogged("State changed: Game -> Result"), 1);
    EXPECT_EQ(CountLogged("State changed: Result -> MainMenu"), 1);
    EXPECT_EQ(controller_->GetPreviousState(), States::Result);
    EXPECT_EQ(mode_->matchEnd.persistentWinner, rules::GameEnd::Draw);
    // The menu controller of the first visit went with its scene; the new one was found.
    ASSERT_TRUE(mode_->menuControllerMain);
    EXPECT_EQ(mode_->menuControllerMain.Get(), static_cast<engine::Component*>(Menu()));
    // The rebuilt scene brings a new FakeMainMenu whose count starts at 0, so 1 means it was told
    // about the continue button once on this visit.
    EXPECT_EQ(Menu()->calls, 1);
}

TEST_F(SceneFlowTest, TransitionOverlayFadesOutOverTheNewScreenAndGoesAfterFiveSeconds) {
    StartSession();
    ReachMainMenu();
    engine::SceneObject* overlay = runtime_.Scenes().FindWithTag(Tag::TRANSITION_FADE_OUT);
    ASSERT_NE(overlay, nullptr);
    // The overlay was found although its own scene is gone, so it has to be handed to another
    // scene before that one is unloaded.
    EXPECT_EQ(runtime_.Scenes().GetScene("Transition"), nullptr);
    EXPECT_EQ(runtime_.Scenes().ActiveScene()->Name(), "MainMenu");
    auto* panel = overlay->FindWithTag(Tag::TRANSITION_PANEL);
    ASSERT_NE(panel, nullptr);
    // The scene file sets isDead to false, so true shows the fade-out was triggered at run time.
    EXPECT_TRUE(panel->GetComponent<engine::Animator>()->GetBool("isDead"));
    auto handle = overlay->Handle();
    Frames(4 * 60);
    EXPECT_TRUE(handle);
    // 240 + 61 = 301 frames are about 5.02 s, just past the limit.
    Frames(61);
    EXPECT_FALSE(handle);
}

TEST_F(SceneFlowTest, ResultScreenWaitsAtMostThreeSecondsForAShownAdvert) {
    auto sdk = std::make_unique<FakeSdk>(runtime_);
    FakeSdk* fake = sdk.get();
    SessionServices services;
    services.sdk = std::move(sdk);
    StartSession(std::move(services));
    ReachMainMenu();
    // Seconds from the request of the result screen until it is shown.
    const auto resultTakes = [&] {
        mode_->ActionStartNewGame();
        EXPECT_TRUE(RunUntil([&] { return InState(States::Game); }));
        Frames(1);
        mode_->winner = rules::GameEnd::Draw;
        EXPECT_TRUE(RunUntil([&] { return controller_->PendingState() == States::Result; }));
        const double requested = runtime_.Time();
        EXPECT_TRUE(RunUntil([&] { return InState(States::Result); }));
        const double took = runtime_.Time() - requested;
        mode_->ActionGoHome(true);
        EXPECT_TRUE(RunUntil([&] { return InState(States::MainMenu); }));
        return took;
    };
    const double plain = resultTakes();
    fake->showsAdvert = true;
    fake->advertDone = false;
    const double withAdvert = resultTakes();
    // Subtracting the run without an advert removes the time for loading and transition.
    // advertDone stays false, so the wait can end by its limit alone; 0.05 s allows for three
    // frames.
    EXPECT_NEAR(withAdvert - plain, 3.0, 0.05);
    // The game screen and the result screen each show the banner.
    EXPECT_EQ(fake->banners, 4);
    EXPECT_EQ(controller_->Timer, -1.0f);
}

TEST_F(SceneFlowTest, SecondControllerIsRefusedAndTheFirstStaysTheInstance) {
    StartSession();
    engine::SceneObject& other = runtime_.Scenes().CreateScene("Extra").AddRoot(
        std::make_unique<engine::SceneObject>("Another"));
    // No frame passes before the checks, so the duplicate has to be recognised while the component
    // is being added.
    auto& second = other.AddComponent<GameController>();
    EXPECT_EQ(CountLogged("[SINGLETON] Trying to instantiate another instance."), 1);
    EXPECT_EQ(GameController::Instance(), controller_);
    EXPECT_TRUE(second.IsDuplicate());
}

// No frames are stepped, so the first request for Game stays pending and each later call meets a
// refusal of its own.
TEST_F(SceneFlowTest, RequestsWhileAChangeIsPendingAreRefused) {
    StartSession();
    controller_->LoadState(States::Game);
    controller_->LoadState(States::LoadingScreen);
    EXPECT_EQ(CountLogged("Loading screen is only allowed once"), 1);
    controller_->LoadState(States::None);
    EXPECT_EQ(CountLogged("Block loading None"), 1);
    controller_->LoadState(States::Game);
    EXPECT_EQ(CountLogged("Double call"), 1);
    EXPECT_EQ(controller_->PendingState(), States::Game);
}

TEST_F(SceneFlowTest, DoubleCallLogsOnceAndLoadsTheMenuOnce) {
    StartSession();
    ReachMainMenu();
    mode_->ActionStartNewGame();
    ASSERT_TRUE(RunUntil([&] { return InState(States::Game); }));
    // Start-up has loaded the menu already, so the check below compares with this count rather
    // than with 1.
    const int menuLoads = CountLogged("Scene loaded: MainMenu");
    controller_->LoadState(States::MainMenu);
    controller_->LoadState(States::MainMenu);
    ASSERT_TRUE(RunUntil([&] { return InState(States::MainMenu); }));
    // Two more seconds give a wrongly queued second load time to show up.
    Frames(120);
    EXPECT_EQ(CountLogged("Double call"), 1);
    EXPECT_EQ(CountLogged("Scene loaded: MainMenu"), menuLoads + 1);
    EXPECT_EQ(CountLogged("State changed: Game -> MainMenu"), 1);
}

TEST_F(SceneFlowTest, MenuInMenuStaysPendingWhileGameInGameReloads) {
    StartSession();
    ReachMainMenu();
    controller_->LoadState(States::MainMenu);
    // InState would not become true here, as the request stays pending, so a fixed three seconds
    // are run instead.
    Frames(3 * 60);
    EXPECT_EQ(CountLogged("Invalid scene transition - reload"), 1);
    EXPECT_EQ(controller_->ActiveState(), States::MainMenu);
    EXPECT_EQ(controller_->PendingState(), States::MainMenu);

    controller_->LoadState(States::Game);
    ASSERT_TRUE(RunUntil([&] { return InState(States::Game); }));
    Frames(1);
    mode_->winner = rules::GameEnd::Draw;  // a restart clears what the last match left
    mode_->ActionStartNewGame();
    // Game is the active state before and after the restart, so the log line tells when the reload
    // is done.
    ASSERT_TRUE(RunUntil([&] { return CountLogged("State changed: Game -> Game") == 1; }));
    Frames(1);
    EXPECT_EQ(CountLogged("Scene loaded: Game"), 2);
    EXPECT_EQ(mode_->winner, rules::GameEnd::Running);
    EXPECT_TRUE(InState(States::Game));
}

TEST_F(SceneFlowTest, CompletingWithNothingPendingIsRefused) {
    StartSession();
    ReachMainMenu();
    controller_->LoadingCompleted();
    EXPECT_EQ(CountLogged("Invalid scene transition - none"), 1);
    EXPECT_EQ(controller_->ActiveState(), States::MainMenu);
}

TEST_F(SceneFlowTest, StartReadsTheStoredChoicesKeepsTheScreenOnAndLogsFocus) {
    // Set before StartSession, as the choices are read during start-up. The fixture installs a new
    // store for each test, so they do not carry over.
    engine::PreferenceStore::Get().SetInt("animation_active", 0);
    engine::PreferenceStore::Get().SetInt("Difficulty", 3);
    StartSession();
    Frames(1);
    EXPECT_FALSE(mode_->tokenAnimationActive);
    EXPECT_EQ(mode_->AIDifficulty, 3);
    EXPECT_EQ(engine::Lifecycle::GetSleepTimeout(), engine::SleepTimeout::NeverSleep);
    EXPECT_EQ(engine::Lifecycle::RequestedOrientation(), engine::ScreenOrientation::Portrait);
    engine::Lifecycle::RaiseFocus(false);
    engine::Lifecycle::RaiseFocus(true);
    EXPECT_EQ(CountLogged("ApplicationFocusChanged: False"), 1);
    EXPECT_EQ(CountLogged("ApplicationFocusChanged: True"), 1);
}

}  // namespace
}  // namespace session::test
