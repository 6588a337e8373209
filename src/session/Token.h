#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "rules/Checkers.h"
#include "rules/Types.h"

namespace engine {
class Image;
}

namespace session {

class TokenSlot;

// A piece on the board as a scene object: its side, square and rank, and the square object it
// stands on. A tap raises the class-wide clickedToken.
class Token : public engine::Component {
  public:
    static constexpr const char* TYPE = "Token";
    static constexpr const char* TAG = "Token";

    static inline engine::Event<Token&> clickedToken;
    // Drag and drop: a drag of a token starts (the match selects it, as a tap would), and it is
    // let go at a point on the canvas (the match plays the move when that is a legal square).
    static inline engine::Event<Token&> dragStarted;
    static inline engine::Event<Token&, engine::Vec2> dropped;
    // Whether the local player may pick up this token now (hover, pointer and drag follow it);
    // set by the match, none: every token.
    static inline std::function<bool(const Token&)> selectable;

    rules::Players Owner = rules::Players::None;
    int32_t PosX = 0;
    int32_t PosY = 0;
    rules::Promotions State = rules::Promotions::Normal;
    bool Moving = false;
    bool Used = false;
    engine::Ref<TokenSlot> Slot;  // the square it stands on

    // The image on the token's object that shows it (a man or a king of its colour); null when
    // the object has none.
    engine::Image* Image() const;
    // White by its sprite ("TKN_WHT_Man", "mockUp_gamepieceKingWHT"), or by its object name
    // ("_W_") when it has no image.
    bool IsWhite() const;
    bool IsKing() const { return State == rules::Promotions::King; }
    rules::Coords Position() const { return {PosX, PosY}; }
    rules::BoardToken ToBoardToken() const { return {Owner, PosX, PosY, State}; }

    // Settings: "Owner" ("Player1", "Player2" or the number), "PosX", "PosY",
    // "State" ("Normal", "King" or the number).
    void Configure(const nlohmann::json& settings) override;
    bool HandlesTaps() const override { return true; }
    bool HandlesDrag() const override { return true; }
    bool Clickable() const override { return !selectable || selectable(*this); }
    void OnTap(const engine::PointerEvent&) override;
    void OnBeginDrag(const engine::PointerEvent&) override;
    void OnDrag(const engine::PointerEvent& e) override;
    void OnEndDrag(const engine::PointerEvent& e) override;
    void Draw(engine::DrawContext& ctx) const override;

    // The match lets the token follow the pointer for this drag (it was selected).
    void Follow();

  private:
    bool following_ = false;
    engine::Vec2 restAt_;
    int restOrder_ = 0;
};

}  // namespace session
