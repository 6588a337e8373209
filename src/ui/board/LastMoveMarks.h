#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Geometry.h"

namespace ui {

// Marks the squares of the last turn on the board: where the moving token started, each
// square it landed on during a multiple capture and where it stopped, until the next turn's
// first step. It lies between the squares and the tokens and follows the match every frame.
class LastMoveMarks : public engine::Component {
  public:
    void Update(float dt) override;
    void Draw(engine::DrawContext& ctx) const override;

  private:
    std::vector<engine::Rect> squares_;  // on the canvas, in the order of the path
};

}  // namespace ui
