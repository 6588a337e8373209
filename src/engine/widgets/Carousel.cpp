/*
 * Slides a strip of tiles so that one of them is current. Start spaces the tiles, GoTo moves the
 * strip to an index, and dragging moves it freely until the release picks the nearest tile. Layout
 * derives the look of each tile from the strip position every frame, so glides and drags need no
 * code of their own for it.
 */
#include "engine/widgets/Carousel.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/Runtime.h"
#include "engine/scene/JsonValues.h"
#include "engine/scene/SceneObject.h"

namespace engine {

void Carousel::Configure(const nlohmann::json& s) {
    ReadValue(s, "spacing", spacing_);
    ReadValue(s, "falloff", falloff_);
    ReadValue(s, "current", current_);
    ReadValue(s, "clip", clip_);
}

// The first child is the strip, and its children are the tiles.
SceneObject* Carousel::Strip() const {
    auto& children = Object().Children();
    return children.empty() ? nullptr : children.front().get();
}

int Carousel::Count() const {
    SceneObject* strip = Strip();
    return strip ? static_cast<int>(strip->Children().size()) : 0;
}

void Carousel::Start() {
    if (SceneObject* strip = Strip()) {
        // Tiles sit side by side, centred on their own anchors.
        for (std::size_t i = 0; i < strip->Children().size(); ++i)
            strip->Children()[i]->SetPosition({spacing_ * static_cast<float>(i), 0.0f});
    }
    GoTo(current_, false);
}

void Carousel::GoTo(int index, bool animate) {
    SceneObject* strip = Strip();
    int count = Count();
    if (!strip || count == 0)
        return;
    index = std::clamp(index, 0, count - 1);
    bool changed = index != current_;
    current_ = index;
    // Tile i sits at spacing * i, so the strip moves the opposite way: spacing 300 and index 2
    // give -600.
    Vec2 target{-spacing_ * static_cast<float>(index), strip->Position().y};
    // An older glide would go on writing the position against the new one.
    glide_.Kill();
    if (animate && Runtime::Exists())
        glide_ =
            Runtime::Current().GetTweens().Move(*strip, target, 0.25f, Eased(Easing::OutCubic));
    else
        strip->SetPosition(target);
    if (changed)
        onChanged.Raise(current_);
}

void Carousel::OnBeginDrag(const PointerEvent&) {
    glide_.Kill();
}

void Carousel::OnDrag(const PointerEvent& e) {
    if (SceneObject* strip = Strip()) {
        Vec2 p = strip->Position();
        float min = -spacing_ * static_cast<float>(std::max(0, Count() - 1));
        // Allows a third of a tile past either end: 5 tiles at 300 give -1300 to 100.
        strip->SetPosition({std::clamp(p.x + e.delta.x, min - spacing_ / 3, spacing_ / 3), p.y});
    }
}

void Carousel::OnEndDrag(const PointerEvent&) {
    SceneObject* strip = Strip();
    if (!strip)
        return;
    // At spacing 300, x = -460 gives 1.53 and so tile 2. GoTo clamps results beyond the ends.
    int nearest = static_cast<int>(std::lround(-strip->Position().x / spacing_));
    GoTo(nearest);
}

void Carousel::Update(float) {
    Layout();
}

void Carousel::Layout() {
    SceneObject* strip = Strip();
    if (!strip)
        return;
    float offset = strip->Position().x;
    for (auto& tile : strip->Children()) {
        // Distance from the centre in tiles: a tile at 600 with the strip at -300 is 1 away, which
        // gives opacity 0.5.
        float distance = std::fabs(tile->Position().x + offset) / spacing_;
        float s = std::clamp(1.0f - falloff_ * distance, 0.2f, 1.0f);
        tile->SetScale({s, s});
        tile->SetOpacity(std::clamp(1.0f - 0.5f * distance, 0.0f, 1.0f));
        tile->SetSortingOrder(distance < 0.5f ? 1 : 0);
    }
}

}  // namespace engine
