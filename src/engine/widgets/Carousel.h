#pragma once

#include "engine/Event.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tweens.h"

namespace engine {

// A horizontal strip of tiles (the children of its first child) that snaps to one tile in the
// centre. Drags move the strip; on release it glides to the nearest tile. Tiles away from the
// centre shrink and fade.
class Carousel : public Component {
  public:
    Event<int> onChanged;

    int Current() const { return current_; }
    int Count() const;
    void GoTo(int index, bool animate = true);
    void Next() { GoTo(current_ + 1); }
    void Previous() { GoTo(current_ - 1); }

    void Configure(const nlohmann::json& settings) override;
    void Start() override;
    void Update(float dt) override;
    bool HandlesDrag() const override { return true; }
    bool ClipsChildren() const override { return clip_; }
    void OnBeginDrag(const PointerEvent&) override;
    void OnDrag(const PointerEvent& e) override;
    void OnEndDrag(const PointerEvent&) override;

  private:
    SceneObject* Strip() const;
    void Layout();
    float spacing_ = 700.0f;
    float falloff_ = 0.25f;  // scale lost one tile away from the centre
    int current_ = 0;
    bool clip_ = false;
    TweenHandle glide_;
};

}  // namespace engine
