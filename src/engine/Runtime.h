#pragma once

#include <cstdint>
#include <memory>

#include "engine/Audio.h"
#include "engine/Event.h"
#include "engine/Input.h"
#include "engine/Routine.h"
#include "engine/scene/SceneManager.h"
#include "engine/tween/Tweens.h"

namespace engine {

class Popups;
class UiEvents;

// The frame loop and everything it drives: scenes, input, routines, tweens, popups, audio.
// One exists while the game runs (tests make their own); components reach it through
// Runtime::Current().
class Runtime {
  public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& Current();
    static bool Exists();

    SceneManager& Scenes() { return scenes_; }
    RoutineScheduler& Routines() { return routines_; }
    Tweens& GetTweens() { return tweens_; }
    Input& GetInput() { return input_; }
    Popups& GetPopups() { return *popups_; }
    UiEvents& GetUiEvents() { return *uiEvents_; }
    Audio& GetAudio() { return *audio_; }
    void SetAudio(std::unique_ptr<Audio> audio);

    // One frame of dt seconds: main-thread work, input, scene loads, Start/Update of the
    // components, routines, tweens, then the destruction of objects due.
    void Frame(double dt);
    double Time() const { return routines_.Now(); }
    float DeltaTime() const { return dt_; }
    std::uint64_t FrameCount() const { return routines_.Frame(); }

    // The colour behind everything the scenes draw.
    Color& Background() { return background_; }

    // Saves the preference store every `seconds` when it changed (0: never).
    void SetPreferenceAutosave(double seconds) { autosaveEvery_ = seconds; }

    void RequestQuit(int exitCode = 0);
    bool QuitRequested() const { return quit_; }
    int ExitCode() const { return exitCode_; }

  private:
    void UpdateComponents(float dt);

    SceneManager scenes_;
    RoutineScheduler routines_;
    Tweens tweens_;
    Input input_;
    std::unique_ptr<Popups> popups_;
    std::unique_ptr<UiEvents> uiEvents_;
    std::unique_ptr<Audio> audio_;
    std::vector<Ref<Component>> updateList_;
    float dt_ = 0.0f;
    Color background_{0.11f, 0.13f, 0.17f, 1.0f};
    double autosaveEvery_ = 0.0;
    double sinceSave_ = 0.0;
    bool quit_ = false;
    int exitCode_ = 0;
    Runtime* previous_ = nullptr;
};

// Shorthands for game code.
inline SceneManager& Scenes() {
    return Runtime::Current().Scenes();
}
inline SceneObject* FindWithTag(std::string_view tag) {
    return Scenes().FindWithTag(tag);
}
inline void Destroy(SceneObject& object, float delay = 0.0f) {
    Scenes().Destroy(object, delay);
}

}  // namespace engine
