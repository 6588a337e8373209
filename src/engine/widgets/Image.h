#pragma once

#include <string>

#include "engine/widgets/Graphic.h"

namespace engine {

// A sprite ("Textures/...") or, without one, a plain rectangle of its colour. With a sprite
// sheet ("sheet": [columns, rows]) it shows one frame. A missing sprite draws the colour.
class Image : public Graphic {
  public:
    const std::string& Sprite() const { return sprite_; }
    void SetSprite(std::string sprite) { sprite_ = std::move(sprite); }
    int Frame() const { return frame_; }
    void SetFrame(int frame) { frame_ = frame; }
    void SetSheet(int columns, int rows) { columns_ = columns, rows_ = rows; }
    // An image that catches taps keeps them from the objects below (a dialog's backdrop).
    void SetCatchesTaps(bool catches) { catchesTaps_ = catches; }

    void Configure(const nlohmann::json& settings) override;
    void Draw(DrawContext& ctx) const override;
    bool BlocksTaps() const override { return catchesTaps_; }

  private:
    std::string sprite_;
    int columns_ = 1;
    int rows_ = 1;
    int frame_ = 0;
    bool preserveAspect_ = false;
    bool catchesTaps_ = false;
};

}  // namespace engine
