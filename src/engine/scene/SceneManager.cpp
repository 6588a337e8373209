/*
 * Keeps the list of loaded scenes and turns JSON descriptions into live object trees. Load and
 * unload requests wait in pending_ until ProcessPending runs them, and the shared SceneOperation
 * tells the caller the outcome. BuildNode assembles a tree that is still asleep; its components
 * wake when Scene::AddRoot or SceneObject::AddChild places it in an awake tree or a scene. Delayed
 * destruction goes through doomed_, which ProcessDestroys checks against the time it is given.
 */
#include "engine/scene/SceneManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/JsonValues.h"

namespace engine {

// The persistent scene is kept outside scenes_, so a Single load, UnloadScene and SetActiveScene
// cannot reach it.
SceneManager::SceneManager()
    : persistent_(std::make_unique<Scene>(std::string(kPersistentScene))) {}

SceneManager::~SceneManager() {
    Clear();
}

void SceneManager::Clear() {
    // Scenes go in reverse load order, the persistent objects last.
    while (!scenes_.empty()) {
        // Callbacks run while the scene is still in the list, so lookups made from OnDestroy still
        // work.
        scenes_.back()->DestroyAll();
        scenes_.pop_back();
    }
    active_ = nullptr;
    persistent_->DestroyAll();
    // A fresh persistent scene replaces the old one, because the other methods dereference
    // persistent_ without a check.
    persistent_ = std::make_unique<Scene>(std::string(kPersistentScene));
    // Operations dropped here never become done, so a caller still holding one sees IsDone() stay
    // false.
    pending_.clear();
    doomed_.clear();
}

SceneOperationPtr SceneManager::LoadScene(std::string name, LoadSceneMode mode) {
    auto op = std::make_shared<SceneOperation>();
    // The queue and the caller share this object; the caller gets a const view and can poll it
    // after the request has left the queue.
    op->scene_ = std::move(name);
    pending_.push_back({Pending::Load, mode, op});
    return op;
}

SceneOperationPtr SceneManager::UnloadScene(std::string name) {
    auto op = std::make_shared<SceneOperation>();
    op->scene_ = std::move(name);
    pending_.push_back({Pending::Unload, LoadSceneMode::Additive, op});
    return op;
}

bool SceneManager::SetActiveScene(std::string_view name) {
    if (Scene* s = GetScene(name)) {
        active_ = s;
        return true;
    }
    Log::Error("Cannot make scene active, it is not loaded: " + std::string(name));
    return false;
}

Scene* SceneManager::GetScene(std::string_view name) const {
    // With two loaded scenes of the same name, the one loaded first is returned.
    for (auto& s : scenes_)
        if (s->Name() == name)
            return s.get();
    return nullptr;
}

std::vector<Scene*> SceneManager::Scenes() const {
    std::vector<Scene*> list{persistent_.get()};
    for (auto& s : scenes_)
        list.push_back(s.get());
    return list;
}

Scene& SceneManager::CreateScene(std::string name) {
    scenes_.push_back(std::make_unique<Scene>(std::move(name)));
    // Becomes active only if no scene is; unlike DoLoad, this raises no sceneLoaded event.
    if (!active_)
        active_ = scenes_.back().get();
    return *scenes_.back();
}

void SceneManager::DontDestroyOnLoad(SceneObject& object) {
    SceneObject& root = object.Root();
    if (root.GetScene() == persistent_.get())
        return;
    if (!root.GetScene()) {
        Log::Warning("DontDestroyOnLoad on an object outside any scene: " + root.Name());
        return;
    }
    // The whole tree moves, not just the given object. It is already awake, so Awake does not run
    // again.
    root.SetParent(nullptr, persistent_.get());
}

// With A, B and C loaded in that order and B active, the result is B, A, C, persistent.
std::vector<Scene*> SceneManager::LookupOrder() const {
    std::vector<Scene*> list;
    if (active_)
        list.push_back(active_);
    for (auto& s : scenes_)
        if (s.get() != active_)
            list.push_back(s.get());
    list.push_back(persistent_.get());
    return list;
}

SceneObject* SceneManager::FindWithTag(std::string_view tag) const {
    for (Scene* s : LookupOrder())
        for (auto& r : s->Roots())
            if (auto* found = r->FindWithTag(tag))
                return found;
    return nullptr;
}

std::vector<SceneObject*> SceneManager::FindAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    for (Scene* s : Scenes())
        for (auto& r : s->Roots())
            r->FindAllWithTag(tag, out);
    return out;
}

SceneObject* SceneManager::Find(std::string_view path) const {
    for (Scene* s : LookupOrder())
        if (auto* found = s->Find(path))
            return found;
    return nullptr;
}

void SceneManager::ProcessPending() {
    // Work requested while this runs (by Awake or OnEnable of new objects) waits a frame.
    std::deque<Pending> batch;
    batch.swap(pending_);
    for (auto& p : batch) {
        if (p.kind == Pending::Load)
            DoLoad(p);
        else
            DoUnload(p);
        // Set on failure too, so waiting callers always finish; Succeeded() tells the cases apart.
        // Handlers of sceneLoaded run before this line and still see IsDone() as false.
        p.op->done_ = true;
    }
}

void SceneManager::DoLoad(const Pending& p) {
    const std::string& name = p.op->scene_;
    // The file is looked up before old scenes are removed, so a missing scene leaves the current
    // ones loaded.
    const nlohmann::json* file = Resources::Get().LoadJson("Scenes/" + name);
    if (!file) {
        Log::Error("Scene not found: " + name);
        return;
    }
    if (p.mode == LoadSceneMode::Single) {
        while (!scenes_.empty())
            RemoveScene(scenes_.back().get());
    }
    scenes_.push_back(std::make_unique<Scene>(name));
    Scene& scene = *scenes_.back();
    // Made active before the roots wake, so that an Awake calling Instantiate without a parent
    // adds to this scene.
    if (p.mode == LoadSceneMode::Single || !active_)
        active_ = &scene;
    if (auto it = file->find("objects"); it != file->end() && it->is_array()) {
        // Build the whole tree first so that Awake sees its siblings.
        std::vector<std::unique_ptr<SceneObject>> roots;
        for (auto& entry : *it)
            if (auto obj = BuildNode(entry, "Scenes/" + name, 0))
                roots.push_back(std::move(obj));
        // AddRoot wakes each root before the next one joins, so a lookup made in Awake finds
        // earlier roots but not later ones.
        for (auto& r : roots)
            scene.AddRoot(std::move(r));
    } else {
        Log::Warning("Scene has no \"objects\" list: " + name);
    }
    p.op->ok_ = true;
    Log::Info("Scene loaded: " + name);
    sceneLoaded.Raise(scene);
}

void SceneManager::DoUnload(const Pending& p) {
    Scene* scene = GetScene(p.op->scene_);
    if (!scene) {
        Log::Warning("Cannot unload scene, it is not loaded: " + p.op->scene_);
        return;
    }
    RemoveScene(scene);
    p.op->ok_ = true;
}

// Runs the destroy callbacks, unlinks the scene, frees it and only then raises the event. That is
// why the name is copied first and why handlers receive a name instead of a scene.
void SceneManager::RemoveScene(Scene* scene) {
    std::string name = scene->Name();
    scene->DestroyAll();
    // Searched after DestroyAll, since a callback may have added a scene and moved the vector's
    // storage.
    auto it =
        std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.get() == scene; });
    std::unique_ptr<Scene> dead = std::move(*it);
    scenes_.erase(it);
    if (active_ == scene)
        active_ = scenes_.empty() ? nullptr : scenes_.front().get();
    dead.reset();
    Log::Info("Scene unloaded: " + name);
    sceneUnloaded.Raise(name);
}

SceneObject* SceneManager::Instantiate(std::string_view templatePath, SceneObject* parent) {
    const nlohmann::json* tmpl = Resources::Get().LoadJson(templatePath);
    if (!tmpl)
        return nullptr;
    return Instantiate(*tmpl, parent, templatePath);
}

SceneObject* SceneManager::Instantiate(const nlohmann::json& description, SceneObject* parent,
                                       std::string_view origin) {
    auto obj = Build(description, origin);
    if (!obj)
        return nullptr;
    // AddChild wakes the new object at once only if the parent is awake; otherwise it wakes
    // together with the parent.
    if (parent)
        return &parent->AddChild(std::move(obj));
    Scene* scene = active_ ? active_ : persistent_.get();
    return &scene->AddRoot(std::move(obj));
}

std::unique_ptr<SceneObject> SceneManager::Build(const nlohmann::json& description,
                                                 std::string_view origin) {
    return BuildNode(description, origin, 0);
}

// Builds one entry and, recursively, its children. A "prefab" entry starts from the built
// template: its own keys then override the template's fields, while its components and children
// are added after the template's.
std::unique_ptr<SceneObject> SceneManager::BuildNode(const nlohmann::json& j,
                                                     std::string_view origin, int depth) {
    if (!j.is_object()) {
        Log::Error("Scene object entry is not an object in " + std::string(origin));
        return nullptr;
    }
    // Children and templates each add one level, so a template that includes itself ends here
    // instead of exhausting the stack.
    if (depth > 64) {
        Log::Error("Scene objects nested too deep (a template including itself?) in " +
                   std::string(origin));
        return nullptr;
    }
    std::unique_ptr<SceneObject> obj;
    if (auto it = j.find("prefab"); it != j.end() && it->is_string()) {
        std::string path = it->get<std::string>();
        if (const nlohmann::json* tmpl = Resources::Get().LoadJson(path))
            obj = BuildNode(*tmpl, path, depth + 1);
    }
    // A missing or broken template still yields an object, carrying whatever this entry itself
    // describes.
    if (!obj)
        obj = std::make_unique<SceneObject>();
    try {
        // Seeded with the current values, so that keys absent here keep what the template set.
        std::string name = obj->Name(), tag = obj->Tag();
        ReadValue(j, "name", name);
        ReadValue(j, "tag", tag);
        obj->SetName(name);
        obj->SetTag(tag);
        bool active = obj->ActiveSelf();
        ReadValue(j, "active", active);
        // Written directly: nothing is awake yet, so there are no OnEnable or OnDisable calls to
        // make.
        obj->active_ = active;
        ReadValue(j, "sortingOrder", obj->sortingOrder_);
        ReadValue(j, "ownLayer", obj->ownLayer_);
        ReadValue(j, "opacity", obj->opacity_);
        if (auto it = j.find("scale"); it != j.end()) {
            // A single number scales both axes: 2 gives {2, 2}.
            if (it->is_number())
                obj->scale_ = {it->get<float>(), it->get<float>()};
            else
                ReadVec2(j, "scale", obj->scale_);
        }
        if (auto it = j.find("rect"); it != j.end())
            ReadRect(*it, obj->rect_);
    } catch (const std::exception& ex) {
        // The object is kept. Fields read before the error hold their new values, later ones stay
        // as they were.
        Log::Error("Bad scene object \"" + obj->Name() + "\" in " + std::string(origin) + ": " +
                   ex.what());
    }
    if (auto it = j.find("components"); it != j.end() && it->is_array()) {
        for (auto& entry : *it) {
            std::string type = entry.is_object() ? entry.value("type", "") : "";
            auto component = ComponentRegistry::Instance().Create(type);
            if (!component) {
                Log::Error("Unknown component type \"" + type + "\" on " + obj->Name() + " in " +
                           std::string(origin));
                continue;
            }
            try {
                // Configure runs before the component has an owner, so it must not call Object(),
                // which dereferences a null pointer until AddComponent.
                component->Configure(entry);
                bool enabled = true;
                ReadValue(entry, "enabled", enabled);
                component->enabled_ = enabled;
            } catch (const std::exception& ex) {
                Log::Error("Bad settings of component " + type + " on " + obj->Name() + " in " +
                           std::string(origin) + ": " + ex.what());
            }
            // Reached after a settings error as well: the component joins with what it managed to
            // read, and "enabled" is then left unread if Configure threw.
            obj->AddComponent(std::move(component));
        }
    }
    if (auto it = j.find("children"); it != j.end() && it->is_array()) {
        for (auto& entry : *it)
            if (auto child = BuildNode(entry, origin, depth + 1))
                obj->AddChild(std::move(child));
    }
    return obj;
}

void SceneManager::Destroy(SceneObject& object, float delay) {
    // The delay counts from the last ProcessDestroys time: after a step at 10.0, a delay of 0.5
    // falls due at 10.5. Negative delays count as zero. The handle lets the object die earlier by
    // other means.
    doomed_.push_back({object.Handle(), now_ + std::max(0.0f, delay)});
}

void SceneManager::DestroyImmediate(SceneObject& object) {
    // Stops a callback from destroying again an object whose tree is already being torn down.
    if (object.Destroying())
        return;
    // Runs before unlinking, so that OnDisable and OnDestroy still see the parent and scene.
    object.DestroyTree();
    if (SceneObject* parent = object.Parent()) {
        auto& list = parent->children_;
        auto it =
            std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &object; });
        // Taken out of the list first, so the list is consistent when the destructor runs at the
        // end of this block. The caller's reference is invalid afterwards.
        std::unique_ptr<SceneObject> dead = std::move(*it);
        list.erase(it);
    } else if (Scene* scene = object.GetScene()) {
        scene->TakeRoot(&object);  // the returned owner destroys it here
    }
}

void SceneManager::ProcessDestroys(double now) {
    // Updated first, so that delays requested by the callbacks below count from this step.
    now_ = now;
    // Due objects are collected before any is destroyed, because an OnDestroy may call Destroy and
    // grow doomed_ during the erase. Such new entries wait for the next call.
    std::vector<Ref<SceneObject>> due;
    std::erase_if(doomed_, [&](const Doomed& d) {
        if (!d.object)
            return true;
        if (d.due > now + 1e-9)
            return false;
        due.push_back(d.object);
        return true;
    });
    for (auto& ref : due)
        if (SceneObject* obj = ref.Get())
            DestroyImmediate(*obj);
}

}  // namespace engine
