#pragma once

#include <optional>
#include <string>

#include "engine/render/Renderer.h"
#include "engine/widgets/Graphic.h"
#include "engine/widgets/TextFit.h"

namespace engine {

// A text in DejaVu Sans: size in canvas units, colour, alignment, wrapping at the rectangle. A
// text too large for its rectangle is drawn smaller, down to its minimum size ("minSize",
// by default kMinScale of its size), and wrapped where the rectangle allows (see FitText).
class Text : public Graphic {
  public:
    Text() { color_ = Color::Black(); }
    const std::string& Value() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    TextStyle& Style() { return style_; }
    const TextStyle& Style() const { return style_; }

    float MinSize() const { return minSize_ ? *minSize_ : style_.size * kMinScale; }

    void Configure(const nlohmann::json& settings) override;
    void Draw(DrawContext& ctx) const override;

    static constexpr float kMinScale = 0.7f;

  private:
    // The last layout, kept while text, box, size and renderer (and its scale) stay the same.
    struct FitCache {
        const Renderer* renderer = nullptr;
        float pixelsPerUnit = 0.0f;
        std::string text;
        Vec2 box;
        float size = 0.0f;
        TextFit fit;
    };

    std::string text_;
    TextStyle style_;
    std::optional<float> minSize_;
    mutable FitCache fit_;
};

// "left", "center", "right" / "top", "middle", "bottom"; throws on anything else.
HAlign ParseHAlign(const std::string& name);
VAlign ParseVAlign(const std::string& name);

}  // namespace engine
