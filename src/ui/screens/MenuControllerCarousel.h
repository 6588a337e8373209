#pragma once

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/tween/Tweens.h"

namespace ui {

// Scale and opacity of a carousel tile `distance` units away from the centre. `total` is the
// largest distance of a tile at set-up and `minimum` the distance of the second tile. Spans
// that are zero or negative (no layout yet, one tile, very many tiles) never divide: no span
// leaves a tile at full size, a fade span that has collapsed hides the tiles beyond it.
float CarouselTileScale(float distance, float total, float minimum);
// True for a tile far enough out to be drawn behind the others.
bool CarouselTileAtBack(float distance, float total, float minimum);

// An endless horizontal carousel of tiles (the children of the strip, its first child): the
// tile nearest the centre is drawn on top at full size, the others shrink and fade with their
// distance; tiles that leave one end come round at the other. Drags and the arrow buttons
// step one tile at a time; the strip's position is kept under "CarouselPosition".
class MenuControllerCarousel : public engine::Component {
  public:
    static constexpr const char* POSITION_KEY = "CarouselPosition";

    void Configure(const nlohmann::json& settings) override;
    void Start() override;
    void Update(float dt) override;
    bool HandlesDrag() const override { return true; }
    void OnBeginDrag(const engine::PointerEvent&) override { StartDrag(); }
    void OnDrag(const engine::PointerEvent& e) override;
    void OnEndDrag(const engine::PointerEvent&) override { EndDrag(); }

    void StartDrag() { Dragging = true; }
    void EndDrag() { Dragging = false; }
    // Steps to the tile on the left (the strip moves right) or on the right.
    void Forwards();
    void Backward();
    void GoToLastPosition();

    int CurrentElement = 0;
    bool done = false;
    bool moving = false;
    bool Dragging = false;
    float LerpSpeed = 5.0f;
    float StartDistance = 4.0f;
    float animationDuration = 0.2f;
    float scrollThreshold = 0.3f;
    float TotalDistance = 0.0f;
    float MinimumDistance = 0.0f;
    float ElementDistance = 0.0f;
    std::vector<float> Distance;
    std::vector<float> DistReposition;

  private:
    engine::SceneObject* Panel() const;
    void Step(float by);
    void Layout(float dt);

    float scrollPosition_ = 0.0f;  // drags in tiles, like a scroll view's position
    float lastScrollRectPosition_ = 0.0f;
    float stepTarget_ = 0.0f;
    engine::TweenHandle tween_;
};

}  // namespace ui
