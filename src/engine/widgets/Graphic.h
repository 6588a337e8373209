#pragma once

#include "engine/scene/Component.h"

namespace engine {

// A widget with a colour (image, text); colour tweens act on it.
class Graphic : public Component {
  public:
    const Color& GetColor() const { return color_; }
    void SetColor(const Color& c) { color_ = c; }
    float Alpha() const { return color_.a; }
    void SetAlpha(float a) { color_.a = a; }
    void Configure(const nlohmann::json& settings) override;

  protected:
    Color color_ = Color::White();
};

}  // namespace engine
