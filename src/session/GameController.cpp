/*
 * Drives the screen changes of the app as a small state machine. LoadState only notes the wanted
 * state; from then on Update hands its frames to the match controller's LoadingScene, which starts
 * one of the two loading routines. When the routine's scenes are ready it calls LoadingCompleted,
 * which makes the pending state the active one, and Update goes back to calling UpdateScene.
 * NextState, FirstLoad and FirstUpdate carry this between the calls, so a routine that never
 * reached LoadingCompleted would leave the machine in the loading branch.
 */
#include "session/GameController.h"

#include <exception>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/platform/Lifecycle.h"
#include "engine/widgets/Animator.h"
#include "session/GameMode.h"
#include "session/Tag.h"
#include "settings/Storage.h"

namespace session {
namespace {

using engine::LoadSceneMode;
using engine::Ref;
using engine::SceneObject;
using engine::WaitSeconds;
using engine::WaitUntil;

constexpr double kFadeInSeconds = 1.0;
constexpr float kInterstitialWaitSeconds = 3.0f;
constexpr float kFadeOutLifetime = 5.0f;

// The tagged object of one scene: an overlay of an earlier transition may still be fading out
// in the persistent scene, and that one must not be taken for this one's.
SceneObject* FindInScene(std::string_view sceneName, std::string_view tag) {
    // Gives null both for a scene that is not loaded and for one without the tag, so callers test
    // the result.
    if (engine::Scene* scene = engine::Scenes().GetScene(sceneName))
        for (auto& root : scene->Roots())
            if (SceneObject* found = root->FindWithTag(tag))
                return found;
    return nullptr;
}

}  // namespace

const char* GameController::StateName(States state) {
    switch (state) {
        case States::None:
            return "None";
        case States::LoadingScreen:
            return "LoadingScreen";
        case States::MainMenu:
            return "MainMenu";
        case States::Game:
            return "Game";
        case States::Result:
            return "Result";
        case States::Rules:
            return "Rules";
        case States::About:
            return "About";
    }
    return "Unknown";
}

// A GameLogic assigned beforehand is kept; otherwise the GameMode on the same object is taken.
// Without either, Update does nothing beyond counting Timer.
void GameController::Start() {
    engine::Lifecycle::RequestOrientation(engine::ScreenOrientation::Portrait);
    if (!GameLogic)
        if (auto* logic = Object().GetComponent<GameMode>())
            GameLogic = logic->Handle<GameMode>();
}

void GameController::Update(float dt) {
    // A negative Timer is switched off; TransitionRoutine starts the count by setting a small
    // positive value.
    if (Timer >= 0.0f)
        Timer += dt;
    GameMode* logic = GameLogic.Get();
    if (!logic)
        return;
    if (NextState != States::None) {
        // Cleared before the call: a LoadState made inside LoadingScene sets FirstLoad again, and
        // clearing it afterwards would lose that request's first frame.
        const bool first = FirstLoad;
        FirstLoad = false;
        logic->LoadingScene(first, activeState_, NextState);
        return;
    }
    const bool first = FirstUpdate;
    try {
        logic->UpdateScene(first, activeState_);
    } catch (const std::exception& ex) {
        engine::Log::Error(std::string("Exception in the update of state ") +
                           StateName(activeState_) + ": " + ex.what());
    }
    // Cleared after an exception too, so a state's one-time setup is tried in a single frame and
    // not repeated.
    FirstUpdate = false;
}

void GameController::LoadState(States TargetState) {
    // With nothing pending NextState is None, so a request for None already ends here; the None
    // check further down is reached only while another change is pending.
    if (TargetState == NextState) {
        engine::Log::Warning("Double call");
        return;
    }
    if (TargetState == States::LoadingScreen && NextState != States::None) {
        engine::Log::Error("Loading screen is only allowed once");
        return;
    }
    if (TargetState == States::None) {
        engine::Log::Error("Block loading None");
        return;
    }
    NextState = TargetState;
    FirstLoad = true;
}

void GameController::LoadingCompleted() {
    // Game may follow Game, as a rematch needs a fresh scene; for the other states a change to
    // themselves is refused.
    if (activeState_ != States::Game && activeState_ == NextState) {
        engine::Log::Error("Invalid scene transition - reload");
        return;
    }
    if (NextState == States::None) {
        engine::Log::Error("Invalid scene transition - none");
        return;
    }
    engine::Log::Info(std::string("State changed: ") + StateName(activeState_) + " -> " +
                      StateName(NextState));
    // The next Update then calls UpdateScene with its first-time flag set, because NextState is
    // None again.
    FirstUpdate = true;
    PreviousState = activeState_;
    activeState_ = NextState;
    NextState = States::None;
}

void GameController::LoadSceneAndComplete(const std::string& SceneName) {
    StartRoutine(LoadSceneRoutine(SceneName));
}

void GameController::TransitionSceneAndComplete(const std::string& SceneName, bool UnloadOld,
                                                bool ShowInterstitial) {
    StartRoutine(TransitionRoutine(SceneName, UnloadOld, ShowInterstitial));
}

// The name is taken by value: the routine goes on after the caller has returned, when a reference
// could dangle.
engine::Routine GameController::LoadSceneRoutine(std::string sceneName) {
    // Waits capture the operations by reference: they live in the routine's frame.
    const auto load = engine::Scenes().LoadScene(sceneName, LoadSceneMode::Single);
    co_await WaitUntil{[&load] { return load->IsDone(); }};
    LoadingCompleted();
}

engine::Routine GameController::TransitionRoutine(std::string sceneName, bool unloadOld,
                                                  bool showInterstitial) {
    engine::SceneManager& scenes = engine::Scenes();
    const std::string transition = settings::Storage::Instance().TransitionScene;
    // Copied before the first wait, since the active scene changes below and its name is still
    // needed for the unload.
    const std::string oldScene = scenes.ActiveScene() ? scenes.ActiveScene()->Name() : "";

    const auto transitionLoad = scenes.LoadScene(transition, LoadSceneMode::Additive);
    co_await WaitUntil{[&transitionLoad] { return transitionLoad->IsDone(); }};
    // Handles instead of pointers, because the objects may be gone after the waits that follow.
    Ref<SceneObject> fadeOut, panel;
    if (SceneObject* o = FindInScene(transition, Tag::TRANSITION_FADE_OUT))
        fadeOut = o->Handle();
    if (SceneObject* o = FindInScene(transition, Tag::TRANSITION_PANEL))
        panel = o->Handle();

    co_await WaitSeconds{kFadeInSeconds};

    // Looked up at each use: the services may be replaced while the routine waits.
    const auto sdk = [this]() -> SdkManager* {
        GameMode* logic = GameLogic.Get();
        return logic ? logic->Services().sdk.get() : nullptr;
    };
    const bool advertShown = showInterstitial && sdk() && sdk()->ShowInterstitial();

    if (unloadOld && !oldScene.empty()) {
        const auto unload = scenes.UnloadScene(oldScene);
        co_await WaitUntil{[&unload] { return unload->IsDone(); }};
    }

    const auto load = scenes.LoadScene(sceneName, LoadSceneMode::Additive);
    if (advertShown) {
        // Just above zero so that Update starts counting; the wait then ends at the latest once
        // more than three seconds have been added up.
        Timer = 0.001f;
        co_await WaitUntil{[this, &sdk] {
            return !sdk() || sdk()->ResultInterstitialDone() || Timer > kInterstitialWaitSeconds;
        }};
    }
    Timer = -1.0f;
    co_await WaitUntil{[&load] { return load->IsDone(); }};

    // The overlay outlives the transition scene so that its fade-out can play on top of the new
    // screen; it goes after a while.
    if (SceneObject* o = fadeOut.Get()) {
        scenes.DontDestroyOnLoad(*o);
        scenes.Destroy(*o, kFadeOutLifetime);
    }
    scenes.SetActiveScene(sceneName);
    if (SceneObject* o = panel.Get())
        if (auto* animator = o->GetComponent<engine::Animator>())
            animator->SetBool("isDead", true);
    const auto transitionUnload = scenes.UnloadScene(transition);
    co_await WaitUntil{[&transitionUnload] { return transitionUnload->IsDone(); }};

    if (showInterstitial && sdk())
        sdk()->ShowBanner();
    // Comes last, so the new state gets its first UpdateScene only when the old and the transition
    // scene are out of the way.
    LoadingCompleted();
}

}  // namespace session
