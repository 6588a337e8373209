#include "ui/UiComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "ui/board/BoardView.h"
#include "ui/localization/LocalizationService.h"
#include "ui/localization/LocalizedText.h"

namespace ui {

void RegisterUiComponents() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<LocalizationService>("LocalizationService");
    registry.Register<BoardView>("BoardView");
    registry.Register<LocalizedText>("LocalizedText");
    registry.Register<LocalizedImage>("LocalizedImage");
}

}  // namespace ui
