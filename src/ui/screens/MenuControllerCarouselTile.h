#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "rules/RuleSet.h"

namespace ui {

// What a carousel tile offers: its rule set, whether it plays online, and its face.
struct CarouselTileTuple {
    rules::RuleSet RuleSet = rules::RuleSet::Brazilian;
    bool IsMultiplayer = false;
    std::string SpriteRulesIcon;
    std::string KeyTitle;
    std::string KeySubtitle;
    std::string SpriteTopRightIcon;
    std::string KeyRules;
};

// The face of a carousel tile: when it starts it shows its tuple's two sprites and texts in
// its children "RulesIcon", "TopRightIcon", "Title", "Subtitle" and "Rules".
class MenuControllerCarouselTile : public engine::Component {
  public:
    void Configure(const nlohmann::json& settings) override;
    void Start() override;

    CarouselTileTuple carouselTileTuple;
};

}  // namespace ui
