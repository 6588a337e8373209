/*
 * Carries the settings of one carousel tile from JSON to the tile's child objects. Configure fills
 * carouselTileTuple and Start copies its sprites and text keys to the children by name, so the
 * settings have to be read before Start runs.
 */
#include "ui/screens/MenuControllerCarouselTile.h"

#include <nlohmann/json.hpp>

#include "engine/scene/JsonValues.h"
#include "engine/scene/SceneObject.h"
#include "ui/screens/ScreenParts.h"

namespace ui {

void MenuControllerCarouselTile::Configure(const nlohmann::json& s) {
    CarouselTileTuple& t = carouselTileTuple;
    // The rule set is optional and keeps its previous value when absent, but a name that does not
    // parse throws instead of falling back to it.
    if (auto it = s.find("ruleSet"); it != s.end()) {
        auto parsed = rules::ParseRuleSet(it->get<std::string>());
        if (!parsed)
            throw std::invalid_argument("ruleSet must be Brazilian or English");
        t.RuleSet = *parsed;
    }
    engine::ReadValue(s, "multiplayer", t.IsMultiplayer);
    engine::ReadValue(s, "rulesIcon", t.SpriteRulesIcon);
    engine::ReadValue(s, "title", t.KeyTitle);
    engine::ReadValue(s, "subtitle", t.KeySubtitle);
    engine::ReadValue(s, "topRightIcon", t.SpriteTopRightIcon);
    engine::ReadValue(s, "rules", t.KeyRules);
}

void MenuControllerCarouselTile::Start() {
    engine::SceneObject& tile = Object();
    const CarouselTileTuple& t = carouselTileTuple;
    // The rule set and the multiplayer flag are not displayed here; they stay in the tuple.
    SetSprite(tile, "RulesIcon", t.SpriteRulesIcon);
    SetSprite(tile, "TopRightIcon", t.SpriteTopRightIcon);
    SetTextKey(tile, "Title", t.KeyTitle);
    SetTextKey(tile, "Subtitle", t.KeySubtitle);
    SetTextKey(tile, "Rules", t.KeyRules);
}

}  // namespace ui
