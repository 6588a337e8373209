#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/SceneObject.h"

namespace engine {

// A loaded scene: a named list of root objects.
class Scene {
  public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name_; }
    const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return roots_; }

    // Takes the object in as a root; its components wake up now.
    SceneObject& AddRoot(std::unique_ptr<SceneObject> root);
    std::unique_ptr<SceneObject> TakeRoot(SceneObject* root);
    // Root by name, or an object by path "Root/Child/Grandchild".
    SceneObject* Find(std::string_view path) const;

  private:
    friend class SceneManager;
    void DestroyAll();

    std::string name_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
};

}  // namespace engine
