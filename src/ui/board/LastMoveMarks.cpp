/*
 * Rebuilds the rectangles from the current match's last turn on every update and fills them on
 * drawing, so no mark has to be removed by hand.
 */
#include "ui/board/LastMoveMarks.h"

#include "engine/render/DrawOrder.h"
#include "engine/render/Renderer.h"
#include "session/GameMode.h"
#include "session/TokenSlot.h"

namespace ui {
namespace {

// Warm gold over the walnut squares: the start paler than the squares landed on.
constexpr engine::Color kStart{1.0f, 0.86f, 0.35f, 0.30f};
constexpr engine::Color kLanding{1.0f, 0.86f, 0.35f, 0.50f};

}  // namespace

void LastMoveMarks::Update(float) {
    // Emptied before the checks, so the marks vanish when there is no match.
    squares_.clear();
    const session::GameMode* mode = session::GameMode::Instance();
    if (!mode || !mode->GameInstance)
        return;
    for (const rules::Coords& at : mode->lastTurn.path)
        if (const session::TokenSlot* slot = mode->TryToGetTokenSlotComponentOnPosition(at.X, at.Y))
            squares_.push_back(engine::WorldRect(slot->Object()));
}

void LastMoveMarks::Draw(engine::DrawContext& ctx) const {
    for (std::size_t i = 0; i < squares_.size(); ++i) {
        // The list keeps the path's order: three squares give one pale fill and two stronger ones.
        engine::Color c = i == 0 ? kStart : kLanding;
        c.a *= ctx.opacity;
        ctx.renderer.FillRect(squares_[i], c);
    }
}

}  // namespace ui
