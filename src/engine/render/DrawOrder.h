#pragma once

#include <optional>
#include <vector>

#include "engine/scene/Geometry.h"

namespace engine {

class SceneManager;
class SceneObject;
class Renderer;

// One active object in drawing order with where it lands on the canvas.
struct DrawItem {
    SceneObject* object;
    Rect rect;      // canvas units
    float opacity;  // with the parents' opacity
    float scale;    // canvas units per object unit
    std::optional<Rect> clip;
};

// Active objects of all loaded scenes in drawing order: layers (roots and objects with their own
// layer) by sorting order, stable; inside a layer depth first, siblings by sorting order.
std::vector<DrawItem> BuildDrawOrder(const SceneManager& scenes);

// Draws every loaded scene onto the renderer.
void DrawScenes(const SceneManager& scenes, Renderer& renderer, const Color& background);

// The world rectangle of one object (for taps and tests).
Rect WorldRect(const SceneObject& object);

}  // namespace engine
