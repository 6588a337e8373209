#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Event.h"
#include "engine/scene/Scene.h"

namespace engine {

enum class LoadSceneMode { Single, Additive };

// A scene load or unload under way; done on a later frame than the request.
class SceneOperation {
  public:
    const std::string& SceneName() const { return scene_; }
    bool IsDone() const { return done_; }
    bool Succeeded() const { return ok_; }

  private:
    friend class SceneManager;
    std::string scene_;
    bool done_ = false;
    bool ok_ = false;
};
using SceneOperationPtr = std::shared_ptr<const SceneOperation>;

// The loaded scenes, scene loading from "Scenes/<Name>" files, templates from "Prefabs/<Name>"
// files, and destruction of objects. Requests made during a frame take effect at the scene step
// of the next frame, so callers always see a load complete later than they asked for it.
class SceneManager {
  public:
    static constexpr std::string_view kPersistentScene = "DontDestroyOnLoad";

    SceneManager();
    ~SceneManager();
    // Destroys every scene, the persistent one last.
    void Clear();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    SceneOperationPtr LoadScene(std::string name, LoadSceneMode mode = LoadSceneMode::Single);
    SceneOperationPtr UnloadScene(std::string name);
    // False (logged) when no loaded scene has the name.
    bool SetActiveScene(std::string_view name);
    Scene* ActiveScene() const { return active_; }
    Scene* GetScene(std::string_view name) const;
    // Loaded scenes in load order, the persistent scene first.
    std::vector<Scene*> Scenes() const;
    // The order lookups search in: the active scene, the other loaded scenes in load order,
    // then the persistent scene, so a screen's own objects win over those of an overlay.
    std::vector<Scene*> LookupOrder() const;
    Scene& Persistent() { return *persistent_; }
    // An empty scene, loaded at once (for screens built in code and for tests).
    Scene& CreateScene(std::string name);
    // Moves the object's root into the persistent scene: it survives scene changes.
    void DontDestroyOnLoad(SceneObject& object);

    SceneObject* FindWithTag(std::string_view tag) const;
    // Every object with the tag, in drawing order of the scenes.
    std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
    // "Root/Child/..." in any loaded scene.
    SceneObject* Find(std::string_view path) const;
    template <typename T>
    T* FindComponent(const std::function<bool(T&)>& accept = nullptr) const {
        for (Scene* s : LookupOrder()) {
            for (auto& root : s->Roots()) {
                std::vector<T*> found;
                root->GetComponentsInChildren(found);
                for (T* t : found)
                    if (!t->Object().Destroying() && (!accept || accept(*t)))
                        return t;
            }
        }
        return nullptr;
    }

    // Creates a template ("Prefabs/Name") under the parent (a root of the active scene when
    // none is given). Null, reported, when the template is missing or broken.
    SceneObject* Instantiate(std::string_view templatePath, SceneObject* parent = nullptr);
    SceneObject* Instantiate(const nlohmann::json& description, SceneObject* parent,
                             std::string_view origin);
    // Builds an object tree from its description without placing it anywhere.
    std::unique_ptr<SceneObject> Build(const nlohmann::json& description, std::string_view origin);

    // Destroys the object at the end of the frame, or after `delay` seconds.
    void Destroy(SceneObject& object, float delay = 0.0f);
    void DestroyImmediate(SceneObject& object);

    // Frame steps, called by the runtime.
    void ProcessPending();
    void ProcessDestroys(double now);

    Event<Scene&> sceneLoaded;
    Event<const std::string&> sceneUnloaded;

  private:
    struct Pending {
        enum Kind { Load, Unload } kind;
        LoadSceneMode mode;
        std::shared_ptr<SceneOperation> op;
    };
    struct Doomed {
        Ref<SceneObject> object;
        double due;
    };
    void DoLoad(const Pending& p);
    void DoUnload(const Pending& p);
    void RemoveScene(Scene* scene);
    std::unique_ptr<SceneObject> BuildNode(const nlohmann::json& j, std::string_view origin,
                                           int depth);

    std::unique_ptr<Scene> persistent_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* active_ = nullptr;
    std::deque<Pending> pending_;
    std::vector<Doomed> doomed_;
    double now_ = 0.0;
};

}  // namespace engine
