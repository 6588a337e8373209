#include "session/Token.h"

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/scene/JsonValues.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Image.h"

namespace session {

namespace {

rules::Players ParseOwner(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        const int owner = value.get<int>();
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
    if (auto it = s.find("Owner"); it != s.end())
        Owner = ParseOwner(*it);
    if (auto it = s.find("State"); it != s.end())
        State = ParseRank(*it);
}

void Token::OnTap(const engine::PointerEvent&) {
    engine::Log::Info("Clicked " + Object().Name());
    clickedToken.Raise(*this);
}

}  // namespace session
