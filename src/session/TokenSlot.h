#pragma once

#include <cstdint>
#include <functional>

#include "engine/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "rules/Checkers.h"
#include "rules/Types.h"

namespace session {

class Token;

// A dark square of the board as a scene object and the token standing on it. A tap raises the
// class-wide clickedTokenSlot.
class TokenSlot : public engine::Component {
  public:
    static constexpr const char* TYPE = "TokenSlot";
    static constexpr const char* TAG = "TokenSlot";

    static inline engine::Event<TokenSlot&> clickedTokenSlot;
    // Whether a tap here now moves the selected token (the pointer shows it); set by the match,
    // none: never.
    static inline std::function<bool(const TokenSlot&)> isTarget;

    int32_t PosX = 0;
    int32_t PosY = 0;
    engine::Ref<Token> TokenRef;

    bool IsEmpty() const { return !TokenRef; }
    rules::Coords Position() const { return {PosX, PosY}; }
    // The square as the rules engine takes it, with the token standing on it.
    rules::BoardSlot ToBoardSlot() const;

    // Settings: "PosX", "PosY".
    void Configure(const nlohmann::json& settings) override;
    bool HandlesTaps() const override { return true; }
    bool Clickable() const override { return isTarget && isTarget(*this); }
    void OnTap(const engine::PointerEvent&) override;
};

}  // namespace session
