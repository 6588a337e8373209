#pragma once

#include <optional>
#include <string>

#include "engine/scene/Geometry.h"

namespace engine {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct TextStyle {
    float size = 40.0f;  // canvas units
    Color color = Color::Black();
    HAlign hAlign = HAlign::Center;
    VAlign vAlign = VAlign::Middle;
    bool wrap = true;
    bool bold = false;
};

// What widgets draw through, in canvas units. A window back end maps the canvas onto its
// window; the offscreen one onto an image; the null one draws nothing.
class Renderer {
  public:
    virtual ~Renderer() = default;

    // A frame starts by painting the canvas with the background and ends once everything is
    // drawn.
    virtual void BeginFrame(const Color& background) {
        SetClip(std::nullopt);
        FillRect({0, 0, kCanvasWidth, kCanvasHeight}, background);
    }
    virtual void EndFrame() {}

    virtual void FillRect(const Rect& rect, const Color& color) = 0;
    // Draws the sprite "Textures/..." stretched over the rectangle, tinted. `source` picks a
    // part of the image in fractions (for sprite sheets). False when the sprite is missing.
    virtual bool DrawSprite(const std::string& sprite, const Rect& rect, const Color& tint,
                            const std::optional<Rect>& source = std::nullopt) = 0;
    virtual void DrawText(const std::string& utf8, const Rect& box, const TextStyle& style) = 0;
    // Output pixels per canvas unit (texts are laid out anew when it changes).
    virtual float PixelsPerUnit() const { return 1.0f; }
    // Sprites drawn while this is on add their tinted colours to what is below (a glow, a
    // lit-up button) instead of covering it. Renderers without it draw nothing then.
    virtual void SetAdditive(bool /*on*/) {}
    // Later drawing is limited to the rectangle (none: the whole canvas).
    virtual void SetClip(const std::optional<Rect>& clip) = 0;
    // The size a text takes in canvas units at the style's size and boldness: on one line (wrap
    // width 0; only its line breaks break it) or wrapped at words to the width. None when this
    // renderer cannot tell (no font, or it draws nothing).
    virtual std::optional<Vec2> MeasureText(const std::string& /*utf8*/, const TextStyle& /*style*/,
                                            float /*wrapWidth*/) {
        return std::nullopt;
    }
    // Size of the image in pixels, or none when the sprite is missing.
    virtual std::optional<Vec2> SpriteSize(const std::string& /*sprite*/) { return std::nullopt; }
};

// Draws nothing: the headless back end between screenshots.
class NullRenderer : public Renderer {
  public:
    void FillRect(const Rect&, const Color&) override {}
    bool DrawSprite(const std::string&, const Rect&, const Color&,
                    const std::optional<Rect>&) override {
        return true;
    }
    void DrawText(const std::string&, const Rect&, const TextStyle&) override {}
    void SetClip(const std::optional<Rect>&) override {}
};

}  // namespace engine
