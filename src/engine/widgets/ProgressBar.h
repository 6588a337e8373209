#pragma once

#include <string>

#include "engine/scene/Component.h"

namespace engine {

// A bar filled to a fraction 0..1, left to right unless told otherwise.
class ProgressBar : public Component {
  public:
    float Value() const { return value_; }
    void SetValue(float v);

    void Configure(const nlohmann::json& settings) override;
    void Draw(DrawContext& ctx) const override;

  private:
    float value_ = 0.0f;
    Color background_{0.2f, 0.2f, 0.2f, 1.0f};
    Color fill_{0.3f, 0.7f, 0.3f, 1.0f};
    std::string fillSprite_;
    bool reverse_ = false;
};

}  // namespace engine
