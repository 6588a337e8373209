/*
 * Runs the game's frame in a fixed order and keeps the pointer to the current runtime. A new
 * runtime remembers the one before it and gives the place back when destroyed, so runtimes can
 * nest. Component updates work on a list of weak references gathered beforehand, because game code
 * may change the scenes meanwhile.
 */
#include "engine/Runtime.h"

#include <stdexcept>

#include "engine/Dispatcher.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/ui/Popups.h"
#include "engine/ui/UiEvents.h"

namespace engine {
namespace {
Runtime* g_current = nullptr;

void Collect(SceneObject& o, std::vector<Ref<Component>>& out) {
    if (!o.ActiveSelf() || o.Destroying())
        return;
    for (auto& c : o.Components())
        if (c->Enabled())
            out.push_back(c->Handle());
    for (auto& child : o.Children())
        Collect(*child, out);
}
}  // namespace

Runtime::Runtime()
    : popups_(std::make_unique<Popups>()),
      uiEvents_(std::make_unique<UiEvents>()),
      audio_(std::make_unique<Audio>()),
      previous_(g_current) {
    g_current = this;
}

Runtime::~Runtime() {
    // Objects go first, while the services their OnDestroy may use still exist.
    scenes_.Clear();
    popups_->Clear();
    // A runtime that is not the current one leaves the pointer alone.
    g_current = this == g_current ? previous_ : g_current;
}

Runtime& Runtime::Current() {
    if (!g_current)
        throw std::logic_error("No engine runtime is running");
    return *g_current;
}

bool Runtime::Exists() {
    return g_current != nullptr;
}

void Runtime::SetAudio(std::unique_ptr<Audio> audio) {
    audio_ = audio ? std::move(audio) : std::make_unique<Audio>();
}

// The first request decides the exit code: after a failure with 1, a later quit with 0 still exits
// with 1.
void Runtime::RequestQuit(int exitCode) {
    if (!quit_)
        exitCode_ = exitCode;
    quit_ = true;
}

void Runtime::Frame(double dt) {
    dt_ = static_cast<float>(dt);
    Dispatcher::Main().Drain();
    input_.Dispatch(scenes_);
    scenes_.ProcessPending();
    UpdateComponents(dt_);
    // This advances the clock, so Time() during the component updates above still gives the
    // previous frame's value, while DeltaTime() is already the new one.
    routines_.Tick(dt);
    tweens_.Tick(dt_);
    popups_->Update();
    scenes_.ProcessDestroys(routines_.Now());
    if (autosaveEvery_ > 0.0) {
        sinceSave_ += dt;
        if (sinceSave_ >= autosaveEvery_) {
            // The interval restarts even when nothing needed saving.
            sinceSave_ = 0.0;
            if (PreferenceStore::Get().Dirty())
                PreferenceStore::Get().Save();
        }
    }
}

void Runtime::UpdateComponents(float dt) {
    updateList_.clear();
    for (Scene* s : scenes_.Scenes())
        for (auto& root : s->Roots())
            Collect(*root, updateList_);
    for (auto& ref : updateList_) {
        Component* c = ref.Get();
        if (!c || !c->IsActiveAndEnabled() || c->Object().Destroying())
            continue;
        try {
            if (!c->Started()) {
                // Set before the call, so a Start that throws is logged and not repeated; Update
                // follows in the next frame.
                c->started_ = true;
                c->Start();
                if (!ref || !c->IsActiveAndEnabled())
                    continue;
            }
            c->Update(dt);
        } catch (const std::exception& ex) {
            Log::Error("Exception in " + c->Object().Name() + ": " + ex.what());
        }
    }
}

}  // namespace engine
