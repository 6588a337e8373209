#pragma once

#include <string>

#include "engine/render/Renderer.h"
#include "engine/widgets/Graphic.h"

namespace engine {

// A text in DejaVu Sans: size in canvas units, colour, alignment, wrapping at the rectangle.
class Text : public Graphic {
  public:
    Text() { color_ = Color::Black(); }
    const std::string& Value() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    TextStyle& Style() { return style_; }
    const TextStyle& Style() const { return style_; }

    void Configure(const nlohmann::json& settings) override;
    void Draw(DrawContext& ctx) const override;

  private:
    std::string text_;
    TextStyle style_;
};

// "left", "center", "right" / "top", "middle", "bottom"; throws on anything else.
HAlign ParseHAlign(const std::string& name);
VAlign ParseVAlign(const std::string& name);

}  // namespace engine
