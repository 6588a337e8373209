#pragma once

#include "engine/Event.h"
#include "engine/scene/Component.h"

namespace engine {

// A scrolling view: its first child (the content) moves under drags and the wheel inside the
// view's rectangle, which clips it. Vertical unless "horizontal" is set.
class ScrollList : public Component {
  public:
    Event<float> onScroll;  // normalised position 0 (start) .. 1 (end)

    float NormalizedPosition() const;
    void SetNormalizedPosition(float t);
    void ScrollBy(float delta);
    bool Horizontal() const { return horizontal_; }

    void Configure(const nlohmann::json& settings) override;
    bool HandlesDrag() const override { return true; }
    bool ClipsChildren() const override { return true; }
    void OnDrag(const PointerEvent& e) override;

  private:
    SceneObject* Content() const;
    float Overflow() const;  // how far the content reaches beyond the view
    bool horizontal_ = false;
};

}  // namespace engine
