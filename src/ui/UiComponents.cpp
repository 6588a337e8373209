#include "ui/UiComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "ui/localization/LocalizationService.h"
#include "ui/localization/LocalizedText.h"
#include "ui/screens/MenuControllerCarousel.h"
#include "ui/screens/MenuControllerCarouselTile.h"
#include "ui/screens/MenuControllerGame.h"
#include "ui/screens/MenuControllerMain.h"
#include "ui/screens/MenuControllerResult.h"
#include "ui/screens/MenuControllerRules.h"
#include "ui/screens/RuleSetComponents.h"

namespace ui {

void RegisterUiComponents() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<LocalizationService>("LocalizationService");
    registry.Register<LocalizedText>("LocalizedText");
    registry.Register<LocalizedImage>("LocalizedImage");
    registry.Register<MenuControllerMain>("MenuControllerMain");
    registry.Register<MenuControllerCarousel>("MenuControllerCarousel");
    registry.Register<MenuControllerCarouselTile>("MenuControllerCarouselTile");
    registry.Register<MenuControllerGame>("MenuControllerGame");
    registry.Register<MenuControllerResult>("MenuControllerResult");
    registry.Register<MenuControllerRules>("MenuControllerRules");
    registry.Register<MenuControllerAbout>("MenuControllerAbout");
    registry.Register<ActiveRuleSet>("ActiveRuleSet");
    registry.Register<RuleSetSelector>("RuleSetSelector");
}

}  // namespace ui
