#pragma once

#include <cstdint>
#include <string>

#include "engine/Routine.h"
#include "engine/SceneSingleton.h"
#include "engine/scene/Ref.h"

namespace session {

class GameMode;

// The screen state machine: holds the state whose scene is shown, loads the scene of a
// requested state (directly or behind the transition scene) and hands every other frame to the
// match controller. Lives for the whole run.
class GameController : public engine::Singleton<GameController> {
  public:
    enum class States : int32_t {
        None = 0,
        LoadingScreen = 1,
        MainMenu = 2,
        Game = 3,
        Result = 4,
        Rules = 5,
        About = 6
    };
    static const char* StateName(States state);

    States ActiveState() const { return activeState_; }
    States GetPreviousState() const { return PreviousState; }
    States PendingState() const { return NextState; }

    // Requests a state change; refused requests are logged and change nothing.
    void LoadState(States TargetState);
    // Finishes the pending change once the new scene is ready.
    void LoadingCompleted();
    // Loads the scene as the only one, then completes the change.
    void LoadSceneAndComplete(const std::string& SceneName);
    // Loads the scene behind the fade of the transition scene, then completes the change.
    void TransitionSceneAndComplete(const std::string& SceneName, bool UnloadOld,
                                    bool ShowInterstitial);

    void Start() override;
    void Update(float dt) override;

    States NextState = States::None;
    States PreviousState = States::None;
    bool FirstLoad = true;
    bool FirstUpdate = true;
    // Seconds waited for a full-screen advert; -1 when not waiting.
    float Timer = -1.0f;
    engine::Ref<GameMode> GameLogic;

  private:
    engine::Routine LoadSceneRoutine(std::string sceneName);
    engine::Routine TransitionRoutine(std::string sceneName, bool unloadOld, bool showInterstitial);

    States activeState_ = States::None;
};

}  // namespace session
