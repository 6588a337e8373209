#pragma once

#include <string>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

class SceneManager;

// How a text is drawn in its box: the font size and whether it wraps at words.
struct TextFit {
    float size = 0.0f;
    bool wrap = false;
    bool fits = true;  // false: even the smallest size overflows the box
};

// The largest size between style.size and minSize at which the text fits the box. A box tall
// enough for three lines wraps before it shrinks; a smaller one shrinks first, then wraps
// (when style.wrap allows it). A word is never broken: a word wider than the box overflows.
// A renderer that cannot measure texts gets the style as it is.
TextFit FitText(Renderer& renderer, const std::string& utf8, Vec2 box, const TextStyle& style,
                float minSize);

// A text of the loaded scenes that does not fit its box.
struct TextOverflow {
    std::string path;  // root name, then child names
    std::string text;
};

// Lays out every active text of the loaded scenes on the renderer and lists those that
// overflow their boxes.
std::vector<TextOverflow> FindTextOverflows(const SceneManager& scenes, Renderer& renderer);

}  // namespace engine
