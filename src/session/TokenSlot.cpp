/*
 * Gives the rules engine a plain copy of a board square and reports taps on it.
 */
#include "session/TokenSlot.h"

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/scene/JsonValues.h"
#include "engine/scene/SceneObject.h"
#include "session/Token.h"

namespace session {

rules::BoardSlot TokenSlot::ToBoardSlot() const {
    // The token part stays empty on a free square; otherwise it carries the token's own PosX and
    // PosY, not the slot's.
    rules::BoardSlot slot{PosX, PosY, std::nullopt};
    if (const Token* token = TokenRef.Get())
        slot.TokenRef = token->ToBoardToken();
    return slot;
}

void TokenSlot::Configure(const nlohmann::json& s) {
    engine::ReadValue(s, "PosX", PosX);
    engine::ReadValue(s, "PosY", PosY);
}

void TokenSlot::OnTap(const engine::PointerEvent&) {
    engine::Log::Info("Clicked " + Object().Name());
    clickedTokenSlot.Raise(*this);
}

}  // namespace session
