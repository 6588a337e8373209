#include "ui/UiComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "ui/board/BoardView.h"
#include "ui/localization/LocalizationService.h"
#include "ui/localization/LocalizedText.h"
#include "ui/popups/PopupComponents.h"
#include "ui/popups/PopupManager.h"
#include "ui/sound/SoundController.h"

namespace ui {

void RegisterUiComponents() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<LocalizationService>("LocalizationService");
    registry.Register<BoardView>("BoardView");
    registry.Register<LocalizedText>("LocalizedText");
    registry.Register<LocalizedImage>("LocalizedImage");
    registry.Register<PopupManager>("PopupManager");
    registry.Register<MenuControllerTemplatePopup>("MenuControllerTemplatePopup");
    registry.Register<MenuControllerPopUpMessage>("MenuControllerPopUpMessage");
    registry.Register<MenuControllerDraw>("MenuControllerDraw");
    registry.Register<FriendListNotificationSetter>("FriendListNotificationSetter");
    registry.Register<PopupAutoHide>("PopupAutoHide");
    registry.Register<SoundController>("SoundController");
    registry.Register<SoundTriggerManager>("SoundTriggerManager");
}

}  // namespace ui
