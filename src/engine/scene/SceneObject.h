#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Geometry.h"
#include "engine/scene/Ref.h"

namespace engine {

class Scene;

// A node of the scene tree: name, tag, active flag, anchored rectangle, sorting order, owned
// children and owned components. Objects belong to a scene through their root.
class SceneObject {
  public:
    explicit SceneObject(std::string name = "Object");
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }

    bool ActiveSelf() const { return active_; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    RectTransform& Transform() { return rect_; }
    const RectTransform& Transform() const { return rect_; }
    // Shorthands for the anchored position and the size of a fixed-size object.
    Vec2 Position() const { return rect_.position; }
    void SetPosition(Vec2 p) { rect_.position = p; }
    // Scale about the pivot; children scale with their parent.
    Vec2 Scale() const { return scale_; }
    void SetScale(Vec2 s) { scale_ = s; }
    // Opacity of the object and everything below it (multiplies with the parents').
    float Opacity() const { return opacity_; }
    void SetOpacity(float o) { opacity_ = o; }

    // Drawing order among siblings: higher draws later (on top); equal orders keep their place.
    int SortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    // An object with its own drawing layer is drawn, with its children, by its sorting order
    // among all layers of the screen instead of in its parent's place.
    bool OwnLayer() const { return ownLayer_; }
    void SetOwnLayer(bool own) { ownLayer_ = own; }

    SceneObject* Parent() const { return parent_; }
    SceneObject& Root();
    const std::vector<std::unique_ptr<SceneObject>>& Children() const { return children_; }
    SceneObject& AddChild(std::unique_ptr<SceneObject> child);
    SceneObject& CreateChild(std::string name);
    // Moves this object under another parent (keeping its settings). With no parent the object
    // becomes a root of the given scene (its own scene when none is given).
    void SetParent(SceneObject* parent, Scene* scene = nullptr);
    std::size_t SiblingIndex() const;

    // Child by path relative to this object: "A/B/C".
    SceneObject* FindChild(std::string_view path) const;
    // This object or a descendant with the tag (depth first).
    SceneObject* FindWithTag(std::string_view tag);
    void FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out);
    // The path from the root, "Canvas/Panel/Button".
    std::string Path() const;

    Scene* GetScene() const;

    template <typename T, typename... Args>
    T& AddComponent(Args&&... args) {
        return static_cast<T&>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    Component& AddComponent(std::unique_ptr<Component> component);
    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()))
                return t;
        return nullptr;
    }
    template <typename T>
    T* GetComponentInChildren() const {
        if (auto* t = GetComponent<T>())
            return t;
        for (auto& child : children_)
            if (auto* t = child->GetComponentInChildren<T>())
                return t;
        return nullptr;
    }
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()))
                out.push_back(t);
        for (auto& child : children_)
            child->GetComponentsInChildren(out);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    Ref<SceneObject> Handle() { return Ref<SceneObject>(this, lifetime_); }
    bool Destroying() const { return destroying_; }

    // Starts a routine owned by this object: it stops when the object is destroyed and does
    // not advance while the object is inactive.
    RoutineHandle StartRoutine(Routine routine);

  private:
    friend class SceneManager;
    friend class Scene;
    friend class Component;
    void RefreshEnabled();
    void AttachComponent(Component& c);  // Awake and OnEnable once it belongs to a live tree
    void AwakeTree();
    void DestroyTree();  // OnDisable/OnDestroy bottom up; lifetimes end
    bool Attached() const;

    std::string name_;
    std::string tag_;
    bool active_ = true;
    RectTransform rect_;
    Vec2 scale_{1.0f, 1.0f};
    float opacity_ = 1.0f;
    int sortingOrder_ = 0;
    bool ownLayer_ = false;
    SceneObject* parent_ = nullptr;
    Scene* scene_ = nullptr;  // roots only
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Lifetime lifetime_ = MakeLifetime();
    bool destroying_ = false;
    bool awake_ = false;
};

}  // namespace engine
