/*
 * Implements the object tree and decides when component callbacks run. Parents own their children,
 * and only a root points to its scene, so scene and activity queries climb the parent chain.
 * AwakeTree wakes a tree once, RefreshEnabled then matches OnEnable and OnDisable calls to the
 * current state, and DestroyTree ends the life cycle before the owner frees the memory. The flags
 * awake_, enabledCalled_ and destroying_ keep these steps from repeating when callbacks change the
 * tree.
 */
#include "engine/scene/SceneObject.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/Runtime.h"
#include "engine/scene/Scene.h"

namespace engine {

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    // Without an owner only the flag changes; it is taken into account once the component is
    // attached.
    if (object_)
        object_->RefreshEnabled();
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && object_ && object_->ActiveInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return Object().StartRoutine(std::move(routine));
}

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}

SceneObject::~SceneObject() {
    // Handles are cut before the members are destroyed, so a Ref used during teardown reads null.
    // No OnDisable or OnDestroy runs here; that is DestroyTree's work.
    lifetime_.reset();
    for (auto& c : components_)
        c->lifetime_.reset();
}

bool SceneObject::ActiveInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (!o->active_)
            return false;
    return true;
}

void SceneObject::SetActive(bool active) {
    if (active_ == active)
        return;
    active_ = active;
    // Under an inactive parent this triggers no callbacks, as the effective state stays inactive.
    RefreshEnabled();
}

SceneObject& SceneObject::Root() {
    SceneObject* o = this;
    while (o->parent_)
        o = o->parent_;
    return *o;
}

bool SceneObject::Attached() const {
    const SceneObject* o = this;
    while (o->parent_)
        o = o->parent_;
    return o->scene_ != nullptr;
}

Scene* SceneObject::GetScene() const {
    const SceneObject* o = this;
    while (o->parent_)
        o = o->parent_;
    return o->scene_;
}

SceneObject& SceneObject::AddChild(std::unique_ptr<SceneObject> child) {
    SceneObject& c = *child;
    c.parent_ = this;
    // GetScene reads the root's pointer, so a former root must give up its own.
    c.scene_ = nullptr;
    children_.push_back(std::move(child));
    if (awake_)
        c.AwakeTree();
    // Needed for a moved child that is already awake: AwakeTree returns at once, yet the new
    // parent may differ in activity.
    c.RefreshEnabled();
    return c;
}

SceneObject& SceneObject::CreateChild(std::string name) {
    return AddChild(std::make_unique<SceneObject>(std::move(name)));
}

std::size_t SceneObject::SiblingIndex() const {
    if (!parent_)
        return 0;
    auto& list = parent_->children_;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this)
            return i;
    return 0;
}

// Moves the object with its subtree. With a parent given, `scene` is ignored; with neither, the
// object becomes a root of the scene it is in. A move between two active places causes no
// OnDisable or OnEnable.
void SceneObject::SetParent(SceneObject* parent, Scene* scene) {
    std::unique_ptr<SceneObject> self;
    // Read before unlinking, after which the object can no longer reach its scene.
    Scene* ownScene = GetScene();
    if (parent_) {
        auto& list = parent_->children_;
        auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == this; });
        self = std::move(*it);
        list.erase(it);
        parent_ = nullptr;
    } else if (scene_) {
        self = scene_->TakeRoot(this);
    } else {
        Log::Error("SetParent on an object that is in no tree: " + name_);
        return;
    }
    if (parent) {
        parent->AddChild(std::move(self));
    } else {
        Scene* target = scene ? scene : ownScene;
        target->AddRoot(std::move(self));
    }
}

// Follows the first live match at each level without backtracking: if two children are named A and
// only the second has a B, "A/B" gives null. Empty parts are skipped, so "A//B" equals "A/B" and
// an empty path returns this object.
SceneObject* SceneObject::FindChild(std::string_view path) const {
    const SceneObject* current = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty())
            continue;
        const SceneObject* next = nullptr;
        for (auto& c : current->children_) {
            if (c->name_ == part && !c->destroying_) {
                next = c.get();
                break;
            }
        }
        if (!next)
            return nullptr;
        current = next;
    }
    return const_cast<SceneObject*>(current);
}

// Searches depth first, the object before its children, so a match deep in the first child wins
// over the second child itself.
SceneObject* SceneObject::FindWithTag(std::string_view tag) {
    if (tag_ == tag && !destroying_)
        return this;
    for (auto& c : children_)
        if (auto* found = c->FindWithTag(tag))
            return found;
    return nullptr;
}

void SceneObject::FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) {
    if (destroying_)
        return;
    if (tag_ == tag)
        out.push_back(this);
    for (auto& c : children_)
        c->FindAllWithTag(tag, out);
}

std::string SceneObject::Path() const {
    std::string path = name_;
    for (const SceneObject* o = parent_; o; o = o->parent_)
        path = o->name_ + "/" + path;
    return path;
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component) {
    Component& c = *component;
    // Must precede AttachComponent, since Awake may call Object().
    c.object_ = this;
    components_.push_back(std::move(component));
    if (awake_)
        AttachComponent(c);
    return c;
}

void SceneObject::AttachComponent(Component& c) {
    if (c.awake_)
        return;
    // Set before the callbacks: a component added during Awake is attached at once, and the
    // AwakeTree loop that reaches it later must skip it.
    c.awake_ = true;
    try {
        c.OnAttach();
        c.Awake();
    } catch (const std::exception& ex) {
        Log::Error(std::string("Exception in Awake of ") + name_ + ": " + ex.what());
    }
    // Awake may already have caused OnEnable through SetEnabled or SetActive, hence the second
    // check. A component whose Awake threw is still enabled.
    if (c.IsActiveAndEnabled() && !c.enabledCalled_) {
        c.enabledCalled_ = true;
        c.OnEnable();
    }
}

void SceneObject::AwakeTree() {
    if (awake_)
        return;
    awake_ = true;
    // Index loops: Awake may add components or children.
    for (std::size_t i = 0; i < components_.size(); ++i)
        AttachComponent(*components_[i]);
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->AwakeTree();
}

RoutineHandle SceneObject::StartRoutine(Routine routine) {
    return Runtime::Current().Routines().Start(*this, std::move(routine));
}

void SceneObject::RefreshEnabled() {
    if (!awake_)
        return;
    bool active = ActiveInHierarchy() && !destroying_;
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        // A component not yet awake is left out, so OnEnable cannot come before its Awake when an
        // earlier component changes the object's state.
        bool want = active && c.enabled_ && c.awake_;
        if (want && !c.enabledCalled_) {
            // Recorded before the call, so that a nested refresh from inside OnEnable does not
            // call it again.
            c.enabledCalled_ = true;
            c.OnEnable();
        } else if (!want && c.enabledCalled_) {
            c.enabledCalled_ = false;
            c.OnDisable();
        }
    }
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->RefreshEnabled();
}

void SceneObject::DestroyTree() {
    if (destroying_)
        return;
    // Marked first: name and tag lookups now skip the object, and a repeated call returns early.
    destroying_ = true;
    // Children finish before their parent's components, whose callbacks can therefore no longer
    // reach them through handles.
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->DestroyTree();
    for (auto& c : components_) {
        try {
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
            if (c->awake_)
                c->OnDestroy();
        } catch (const std::exception& ex) {
            Log::Error(std::string("Exception in OnDestroy of ") + name_ + ": " + ex.what());
        }
        // Dropped after the component's own callbacks, so handles to it work until then. The
        // memory stays until the owner releases the object.
        c->lifetime_.reset();
    }
    lifetime_.reset();
}

}  // namespace engine
