/*
 * Turns a piece's settings into its side, square and rank, and passes pointer input on as
 * class-wide events. A drag moves the piece only if Follow is called after OnBeginDrag has cleared
 * following_, for instance by a dragStarted handler. OnDrag then shifts it by each pointer step,
 * and OnEndDrag puts it back before raising dropped. Without Follow the later drag steps do
 * nothing.
 */
#include "session/Token.h"

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/render/Renderer.h"
#include "engine/scene/JsonValues.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Image.h"

namespace session {

namespace {

rules::Players ParseOwner(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        const int owner = value.get<int>();
        // An integer outside 0 to 3 falls through to the throw below, as does any JSON type but a
        // string, so 4 or null is an error and not a default.
        if (owner >= 0 && owner <= 3)
            return static_cast<rules::Players>(owner);
    } else if (value.is_string()) {
        for (auto p : {rules::Players::Undefined, rules::Players::Player1, rules::Players::Player2,
                       rules::Players::None})
            if (value.get<std::string>() == rules::PlayerName(p))
                return p;
    }
    throw std::invalid_argument("unknown Owner " + value.dump());
}

rules::Promotions ParseRank(const nlohmann::json& value) {
    if (value == 0 || value == "Normal")
        return rules::Promotions::Normal;
    if (value == 1 || value == "King")
        return rules::Promotions::King;
    throw std::invalid_argument("unknown State " + value.dump());
}

}  // namespace

engine::Image* Token::Image() const {
    return Object().GetComponent<engine::Image>();
}

bool Token::IsWhite() const {
    // "WHT" rather than "_WHT_": the crowning gives a white king "mockUp_gamepieceKingWHT",
    // which must still count as white.
    if (const engine::Image* image = Image())
        return image->Sprite().find("WHT") != std::string::npos;
    return Object().Name().find("_W_") != std::string::npos;
}

void Token::Configure(const nlohmann::json& s) {
    engine::ReadValue(s, "PosX", PosX);
    engine::ReadValue(s, "PosY", PosY);
    // A missing Owner or State keeps the field's current value; a present one must parse or
    // Configure throws.
    if (auto it = s.find("Owner"); it != s.end())
        Owner = ParseOwner(*it);
    if (auto it = s.find("State"); it != s.end())
        State = ParseRank(*it);
}

void Token::OnTap(const engine::PointerEvent&) {
    engine::Log::Info("Clicked " + Object().Name());
    clickedToken.Raise(*this);
}

void Token::OnBeginDrag(const engine::PointerEvent&) {
    following_ = false;
    engine::Log::Info("Dragged " + Object().Name());
    dragStarted.Raise(*this);
}

void Token::Follow() {
    // A second call must not record the raised state as the resting one: from order 5 the first
    // call sets 105, and a repeat would save 105 as the order to return to.
    if (following_)
        return;
    following_ = true;
    restAt_ = Object().Position();
    restOrder_ = Object().SortingOrder();
    // Above the other tokens while it is carried.
    Object().SetSortingOrder(restOrder_ + 100);
}

void Token::OnDrag(const engine::PointerEvent& e) {
    if (following_)
        Object().SetPosition(Object().Position() + e.delta);
}

void Token::OnEndDrag(const engine::PointerEvent& e) {
    if (!following_)
        return;
    following_ = false;
    // Back on its square first: the drop either moves it from there or leaves it.
    Object().SetPosition(restAt_);
    Object().SetSortingOrder(restOrder_);
    engine::Log::Info("Dropped " + Object().Name());
    // Hands over the pointer's position, since the token itself is already back at restAt_.
    dropped.Raise(*this, e.position);
}

void Token::Draw(engine::DrawContext& ctx) const {
    if (!engine::Runtime::Exists())
        return;
    // The cheap test first: only the token under the pointer asks the match.
    const bool hovered = engine::Runtime::Current().GetInput().Hovered() == &Object();
    // A carried token keeps its highlight even when the pointer is not over it.
    if (following_ || (hovered && Clickable()))
        ctx.renderer.DrawSprite("Textures/FX_HighlightSelected", ctx.rect,
                                {1, 1, 1, 0.55f * ctx.opacity});
}

}  // namespace session
