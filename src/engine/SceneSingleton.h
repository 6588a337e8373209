#pragma once

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace engine {

// Base of scene-object components that exist once. Instance() gives the stored instance; with
// none stored it searches the loaded scenes and stores what it finds. The first object of the
// class to come alive is stored; a later one logs an error, stays a separate object and is
// never returned. Either way the object is kept across scene changes. When the stored instance
// is destroyed the store is empty again.
template <typename T>
class Singleton : public Component {
  public:
    static T* Instance() {
        if (T* t = instance_.Get())
            return t;
        if (!Runtime::Exists())
            return nullptr;
        T* found = Runtime::Current().Scenes().template FindComponent<T>(
            [](T& t) { return !static_cast<Singleton&>(t).duplicate_; });
        if (found)
            instance_ = found->template Handle<T>();
        return found;
    }
    static bool HasInstance() { return static_cast<bool>(instance_); }
    bool IsDuplicate() const { return duplicate_; }

  protected:
    void OnAttach() override {
        T* stored = instance_.Get();
        if (!stored) {
            instance_ = Handle<T>();
        } else if (stored != static_cast<T*>(this)) {
            duplicate_ = true;
            Log::Error("[SINGLETON] Trying to instantiate another instance.");
        }
        if (Runtime::Exists())
            Runtime::Current().Scenes().DontDestroyOnLoad(Object());
    }

  private:
    static inline Ref<T> instance_;
    bool duplicate_ = false;
};

// Keeps its object (its whole root) alive across scene changes from the moment it starts.
class DontDestroyComponent : public Component {
  public:
    void Start() override { Runtime::Current().Scenes().DontDestroyOnLoad(Object()); }
};

}  // namespace engine
