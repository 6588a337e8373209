#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Geometry.h"
#include "engine/scene/Ref.h"

namespace engine {

class SceneObject;
class Renderer;
class Routine;
class RoutineHandle;

// What a widget draws into: the renderer, the object's rectangle on the canvas and the opacity
// it inherits from its parents.
struct DrawContext {
    Renderer& renderer;
    Rect rect;
    float opacity = 1.0f;
    float scale = 1.0f;  // canvas units per object unit (parents' scale)
};

struct PointerEvent {
    Vec2 position;  // canvas units
    Vec2 delta;     // movement since the last event of this press
};

// Behaviour attached to a scene object. The engine calls Awake when the component joins an
// object, OnEnable/OnDisable as it becomes active and enabled or stops being so, Start once
// before its first Update, Update every frame while active, and OnDestroy when it is destroyed.
class Component {
  public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject& Object() const { return *object_; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    bool Started() const { return started_; }

    // Reads the component's settings from its entry in a scene or template file.
    virtual void Configure(const nlohmann::json& /*settings*/) {}

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update(float /*dt*/) {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Pointer input. A component that handles taps makes its object a tap target; one that
    // blocks taps stops taps from reaching objects drawn below it.
    virtual bool HandlesTaps() const { return false; }
    virtual bool BlocksTaps() const { return HandlesTaps(); }
    virtual bool HandlesDrag() const { return false; }
    // Whether a tap now would do something: the pointer and hover state show it.
    virtual bool Clickable() const { return HandlesTaps(); }
    virtual void OnTap(const PointerEvent&) {}
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    virtual void OnBeginDrag(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
    virtual void OnEndDrag(const PointerEvent&) {}

    // Drawing: called in drawing order with the object's rectangle.
    virtual void Draw(DrawContext&) const {}
    // Children are clipped to the object's rectangle while this is true.
    virtual bool ClipsChildren() const { return false; }

    // Starts a routine owned by this component's object.
    RoutineHandle StartRoutine(Routine routine);

    template <typename T = Component>
    Ref<T> Handle() {
        return Ref<T>(static_cast<T*>(this), lifetime_);
    }

  protected:
    // Engine-internal hook that runs just before Awake (single-instance registration).
    virtual void OnAttach() {}

  private:
    friend class SceneObject;
    friend class SceneManager;
    friend class Runtime;
    SceneObject* object_ = nullptr;
    Lifetime lifetime_ = MakeLifetime();
    bool enabled_ = true;
    bool started_ = false;
    bool awake_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
};

}  // namespace engine
