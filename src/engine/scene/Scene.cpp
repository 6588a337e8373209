/*
 * Holds the root objects of one scene, waking a tree as it joins and running its destroy callbacks
 * before its memory is released.
 */
#include "engine/scene/Scene.h"

#include <algorithm>

namespace engine {

Scene::~Scene() {
    DestroyAll();
}

SceneObject& Scene::AddRoot(std::unique_ptr<SceneObject> root) {
    SceneObject& r = *root;
    r.parent_ = nullptr;
    // Set before AwakeTree, so that GetScene already works inside Awake.
    r.scene_ = this;
    roots_.push_back(std::move(root));
    r.AwakeTree();
    r.RefreshEnabled();
    return r;
}

std::unique_ptr<SceneObject> Scene::TakeRoot(SceneObject* root) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == root; });
    if (it == roots_.end())
        return nullptr;
    std::unique_ptr<SceneObject> taken = std::move(*it);
    roots_.erase(it);
    taken->scene_ = nullptr;
    return taken;
}

SceneObject* Scene::Find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    // Root names may repeat: when the rest of the path fails under one root, the next root of that
    // name is tried.
    for (auto& r : roots_) {
        if (r->Name() != first || r->Destroying())
            continue;
        if (slash == std::string_view::npos)
            return r.get();
        if (auto* found = r->FindChild(path.substr(slash + 1)))
            return found;
    }
    return nullptr;
}

void Scene::DestroyAll() {
    // Callbacks run for the whole list before the first root is freed.
    for (auto& r : roots_)
        r->DestroyTree();
    roots_.clear();
}

}  // namespace engine
