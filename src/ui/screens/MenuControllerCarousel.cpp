/*
 * Moves a strip of overlapping tiles and derives each tile's place, scale, opacity and drawing
 * order from its distance to the centre. Start spaces the tiles, measures the distances the later
 * arithmetic relies on and sets done, without which Update and Step do nothing. Each Update first
 * runs Layout, which wraps tiles round and picks CurrentElement, then turns accumulated drags into
 * steps, and finally pulls the strip towards the current tile when no tween or drag holds it.
 * Steps run as tweens, and their target is stored as the position for the next visit.
 */
#include "ui/screens/MenuControllerCarousel.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/PreferenceStore.h"
#include "engine/Routine.h"
#include "engine/Runtime.h"
#include "engine/scene/JsonValues.h"
#include "engine/scene/SceneObject.h"

namespace ui {
namespace {

constexpr float kOpacityTweenSeconds = 0.1f;
constexpr float kSnapDistance = 3.0f;
constexpr float kStepSeconds = 0.3f;

}  // namespace

float CarouselTileScale(float distance, float total, float minimum) {
    // Written as a negated comparison so that a NaN total is caught as well as zero and negative
    // ones.
    if (!(total > 0.0f))
        return 1.0f;
    const float s = std::clamp(1.0f - distance / total, 0.0f, 1.0f);
    // Up to this distance the scale falls linearly. With a total of 600 and a minimum of 100 it is
    // 450, and a tile at 300 has scale 0.5.
    const float d0 = total - 1.5f * minimum;
    if (distance <= d0)
        return s;
    // From d0 to 0.8 of the total the linear value is also faded to zero. In the same example the
    // span is 480 - 450 = 30, so a tile at 465 gets half of 0.225, and from 480 on nothing is
    // left.
    const float span = 0.8f * total - d0;
    // The span collapses once the total reaches 7.5 times the minimum: 800 and 100 give 640 - 650
    // = -10.
    if (!(span > 0.0f))
        return 0.0f;
    return std::clamp(s + (distance - d0) / span * (0.0f - s), 0.0f, 1.0f);
}

bool CarouselTileAtBack(float distance, float total, float minimum) {
    // The same limit as d0 in CarouselTileScale, so tiles go behind the others exactly where their
    // extra fade starts; change both together.
    return total > 0.0f && distance > total - 1.5f * minimum;
}

void MenuControllerCarousel::Configure(const nlohmann::json& s) {
    engine::ReadValue(s, "lerpSpeed", LerpSpeed);
    engine::ReadValue(s, "startDistance", StartDistance);
    engine::ReadValue(s, "animationDuration", animationDuration);
    engine::ReadValue(s, "scrollThreshold", scrollThreshold);
}

engine::SceneObject* MenuControllerCarousel::Panel() const {
    auto& children = Object().Children();
    return children.empty() ? nullptr : children.front().get();
}

void MenuControllerCarousel::Start() {
    engine::SceneObject* panel = Panel();
    // Two tiles are needed because the spacing is measured between the first two. Leaving here
    // keeps done false.
    if (!panel || panel->Children().size() < 2 || !(StartDistance > 0.0f))
        return;
    lastScrollRectPosition_ = scrollPosition_;
    auto& tiles = panel->Children();
    const float width = tiles.front()->Transform().sizeDelta.x;
    // A tile 400 wide with a StartDistance of 4 gives a spacing of 100, so neighbours overlap.
    const float spacing = width / StartDistance;
    Distance.assign(tiles.size(), 0.0f);
    DistReposition.assign(tiles.size(), 0.0f);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        tiles[i]->SetPosition({spacing * static_cast<float>(i), 0.0f});
        // Positive for a tile left of the centre and negative for one on the right; it is also how
        // far the strip must move to centre that tile.
        DistReposition[i] = -(panel->Position().x + tiles[i]->Position().x);
        Distance[i] = std::fabs(DistReposition[i]);
    }
    GoToLastPosition();
    ElementDistance = std::round(std::fabs(tiles[1]->Position().x - tiles[0]->Position().x));
    // Taken from the distances measured before the strip was sent to its stored position, so the
    // limits do not depend on where the last visit ended.
    TotalDistance = *std::max_element(Distance.begin(), Distance.end());
    MinimumDistance = Distance[1];
    done = true;
}

void MenuControllerCarousel::GoToLastPosition() {
    engine::SceneObject* panel = Panel();
    if (!panel)
        return;
    const float x = engine::PreferenceStore::Get().GetFloat(POSITION_KEY, 0.0f);
    tween_.Kill();
    // Recorded so that a step made while the strip is still returning continues from the stored
    // position.
    stepTarget_ = x;
    tween_ = engine::Runtime::Current().GetTweens().Move(*panel, {x, panel->Position().y},
                                                         animationDuration);
}

void MenuControllerCarousel::Forwards() {
    Step(ElementDistance);
}

void MenuControllerCarousel::Backward() {
    Step(-ElementDistance);
}

void MenuControllerCarousel::Step(float by) {
    engine::SceneObject* panel = Panel();
    if (!panel || !done || !(ElementDistance > 0.0f))
        return;
    // A step during a step goes on from where the first one is heading.
    const float from = tween_.Running()
                           ? stepTarget_
                           : std::round(panel->Position().x / ElementDistance) * ElementDistance;
    // Stopped only after Running() was read above. At rest at 130 with tiles 100 apart, a step of
    // +100 starts from the rounded 100 and heads for 200; another one on the way heads for 300.
    tween_.Kill();
    const engine::Vec2 to{from + by, panel->Position().y};
    stepTarget_ = to.x;
    // Where the strip comes to rest is what the next visit shows again.
    auto& prefs = engine::PreferenceStore::Get();
    prefs.SetFloat(POSITION_KEY, to.x);
    prefs.Save();
    tween_ = engine::Runtime::Current().GetTweens().Move(*panel, to, animationDuration,
                                                         engine::Eased(engine::Easing::OutCubic));
}

// Drags are only added up here, in tiles: 50 units with tiles 100 apart count as 0.5. Update
// decides when they become a step.
void MenuControllerCarousel::OnDrag(const engine::PointerEvent& e) {
    // Dragging the tiles to the right lowers the position, as in a scroll view.
    if (ElementDistance > 0.0f)
        scrollPosition_ -= e.delta.x / ElementDistance;
}

void MenuControllerCarousel::Update(float dt) {
    if (!done)
        return;
    // Runs first because the pull at the end of Update aims at the CurrentElement chosen here.
    Layout(dt);
    // While moving is set, further dragging starts no new step, so a long drag advances one tile
    // per pause.
    if (std::fabs(scrollPosition_ - lastScrollRectPosition_) > scrollThreshold && !moving) {
        moving = true;
        if (scrollPosition_ < lastScrollRectPosition_)
            Forwards();
        else
            Backward();
        animationDuration = kStepSeconds;
        // The component is passed as a parameter, which the coroutine copies into its frame; a
        // capture would live in the temporary lambda and be gone after the first wait.
        StartRoutine([](MenuControllerCarousel* self) -> engine::Routine {
            co_await engine::WaitSeconds{kStepSeconds};
            // Taking the present position as the new base drops whatever was dragged during the
            // pause.
            self->lastScrollRectPosition_ = self->scrollPosition_;
            self->moving = false;
        }(this));
    }
    engine::SceneObject* panel = Panel();
    if (tween_.Running() || Dragging)
        return;
    // The strip position at which the current tile sits in the centre.
    const float target = -panel->Children()[static_cast<std::size_t>(CurrentElement)]->Position().x;
    float x = panel->Position().x;
    // Within three units the strip jumps to the target, since the easing alone would only creep
    // closer. The factor is capped at 1 so that a long frame cannot overshoot.
    x = std::fabs(target - x) < kSnapDistance
            ? target
            : engine::Lerp(x, target, std::min(1.0f, dt * LerpSpeed));
    panel->SetPosition({x, panel->Position().y});
}

void MenuControllerCarousel::Layout(float dt) {
    engine::SceneObject* panel = Panel();
    auto& tiles = panel->Children();
    // Seven tiles 100 apart make a loop of 700, and with distances of 600 and 100 the edge is 500.
    // A tile at 510 on the right moves to -190, well inside the other edge, so it does not jump
    // straight back.
    const float loop = ElementDistance * static_cast<float>(tiles.size());
    const float edge = TotalDistance - MinimumDistance;
    float nearest = -1.0f;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        engine::SceneObject& tile = *tiles[i];
        float signedDistance = -(panel->Position().x + tile.Position().x);
        if (-signedDistance > edge)
            tile.SetPosition({tile.Position().x - loop, tile.Position().y});
        else if (signedDistance > edge)
            tile.SetPosition({tile.Position().x + loop, tile.Position().y});
        // Measured again, because the tile may just have been moved by a whole loop.
        DistReposition[i] = -(panel->Position().x + tile.Position().x);
        Distance[i] = std::fabs(DistReposition[i]);
        // The negative start value lets the first tile in; on a tie the earlier tile stays
        // current.
        if (nearest < 0.0f || Distance[i] < nearest) {
            nearest = Distance[i];
            CurrentElement = static_cast<int>(i);
        }
    }
    // The opacity approaches its goal by this share per frame, 0.16 for 0.016 seconds; without
    // elapsed time it is set at once.
    const float blend = dt > 0.0f ? std::min(1.0f, dt / kOpacityTweenSeconds) : 1.0f;
    // A second pass, since CurrentElement is known only after all tiles have been measured.
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        engine::SceneObject& tile = *tiles[i];
        const bool current = static_cast<int>(i) == CurrentElement;
        const float s = CarouselTileScale(Distance[i], TotalDistance, MinimumDistance);
        tile.SetScale({s, s});
        // The current tile is opaque even off centre, while its scale still follows the distance.
        const float opacity = current ? 1.0f : s;
        tile.SetOpacity(engine::Lerp(tile.Opacity(), opacity, blend));
        tile.SetSortingOrder(current                                                           ? 2
                             : CarouselTileAtBack(Distance[i], TotalDistance, MinimumDistance) ? 0
                                                                                               : 1);
    }
}

}  // namespace ui
