/*
 * Creates popups by name, fills in their texts and turns button clicks into the manager's own
 * PopupConfirm and PopupCancel events. The generic ones pass through CreateGeneric, which records
 * the popup in LastPopup, where CleanUp later finds it to detach the handlers and, if asked, hide
 * it. EnableAutoClose has to be called before a two-button popup is generated, because its flags
 * are read while the buttons are connected. The matchmaking popup has a reference of its own and
 * lives across several events. Message and draw panels are placed on the canvas and take no part
 * in the toolkit's queue.
 */
#include "ui/popups/PopupManager.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Popups.h"
#include "engine/ui/UiEvents.h"
#include "engine/widgets/Text.h"
#include "settings/Storage.h"
#include "ui/localization/LocalizationService.h"
#include "ui/popups/PopupComponents.h"

namespace ui {
namespace {

engine::Popups& Toolkit() {
    return engine::Runtime::Current().GetPopups();
}

std::string Localize(const std::string& key) {
    // Without a service the key itself is shown, which is still readable on screen; with one, an
    // unknown key gives the service's default text.
    if (LocalizationService* service = LocalizationService::Instance())
        return service->GetLocalizedValue(key);
    engine::Log::Error("Loca call before initialized");
    return key;
}

}  // namespace

MenuControllerTemplatePopup* PopupManager::CreateGeneric(const std::string& popupName) {
    engine::SceneObject* popup = Toolkit().Create(popupName);
    // Assigned before the check, so after a failed creation LastPopup is empty and does not still
    // name an older popup.
    LastPopup = popup ? popup->Handle() : engine::Ref<engine::SceneObject>();
    if (!popup) {
        engine::Log::Error("Failed to create popup base");
        return nullptr;
    }
    auto* controller = popup->GetComponentInChildren<MenuControllerTemplatePopup>();
    if (!controller) {
        engine::Log::Error("Failed to get popup controller");
        // Nobody can answer a popup without its controller: do not leave it behind.
        engine::Destroy(*popup);
        LastPopup.Reset();
        return nullptr;
    }
    return controller;
}

engine::SceneObject* PopupManager::GeneratePopupKeys(const LocaKeys::PopupKeys& keys,
                                                     const std::string& popupName) {
    return GeneratePopupKeys(keys.Title, keys.Message, keys.Button, popupName);
}

engine::SceneObject* PopupManager::GeneratePopupKeys(const std::string& titleKey,
                                                     const std::string& messageKey,
                                                     const std::string& buttonKey,
                                                     const std::string& popupName) {
    // The texts are looked up once, at creation; this class does not renew them when the language
    // changes.
    return GeneratePopup(Localize(titleKey), Localize(messageKey), Localize(buttonKey), popupName);
}

// The click handler holds a Ref to the manager and not `this`, since it is stored in the popup's
// controller and may outlast the manager. No clean-up is connected here, so confirming raises
// PopupConfirm but does not close the popup, even after EnableAutoClose.
engine::SceneObject* PopupManager::GeneratePopup(const std::string& title,
                                                 const std::string& message,
                                                 const std::string& button,
                                                 const std::string& popupName) {
    MenuControllerTemplatePopup* controller = CreateGeneric(popupName);
    if (!controller)
        return nullptr;
    controller->SetText(message, title, button);
    // Assigning replaces an earlier handler, so the button raises the event exactly once.
    if (engine::Event<>* yes = controller->GetOnYesClick())
        controller->confirm = yes->Subscribe([self = Handle<PopupManager>()] {
            if (PopupManager* m = self.Get())
                m->PopupConfirm.Raise();
        });
    engine::SceneObject& popup = controller->Object();
    // Shown directly, whereas the two-button popup goes through ShowOrEnqueue and may have to
    // wait.
    Toolkit().Show(popup);
    return &popup;
}

// This overload takes keys, the one with separate strings takes finished texts; keys passed to
// that one would appear untranslated.
engine::SceneObject* PopupManager::GeneratePopupTwo(const LocaKeys::PopupTwoKeys& keys,
                                                    const std::string& popupName) {
    return GeneratePopupTwoKeys(keys.Title, keys.Message, keys.YesButton, keys.NoButton, popupName);
}

engine::SceneObject* PopupManager::GeneratePopupTwoKeys(const std::string& titleKey,
                                                        const std::string& messageKey,
                                                        const std::string& yesKey,
                                                        const std::string& noKey,
                                                        const std::string& popupName) {
    return GeneratePopupTwo(Localize(titleKey), Localize(messageKey), Localize(yesKey),
                            Localize(noKey), popupName);
}

engine::SceneObject* PopupManager::GeneratePopupTwo(const std::string& title,
                                                    const std::string& message,
                                                    const std::string& yes, const std::string& no,
                                                    const std::string& popupName) {
    MenuControllerTemplatePopup* controller = CreateGeneric(popupName);
    if (!controller)
        return nullptr;
    controller->SetText(message, title, yes, no);
    auto self = Handle<PopupManager>();
    // Either event may be null when the layout lacks that button; the other button is still
    // connected.
    engine::Event<>* onYes = controller->GetOnYesClick();
    engine::Event<>* onNo = controller->GetOnNoClick();
    if (onYes)
        controller->confirm = onYes->Subscribe([self] {
            if (PopupManager* m = self.Get())
                m->PopupConfirm.Raise();
        });
    if (onNo)
        controller->cancel = onNo->Subscribe([self] {
            if (PopupManager* m = self.Get())
                m->PopupCancel.Raise();
        });
    // The clean-up comes after the answers: a listener removed while its button's list runs
    // is not called any more, and the answer must still arrive.
    auto cleanUp = [self] {
        if (PopupManager* m = self.Get())
            m->CleanUp();
    };
    // Decided now and not at the click: a flag set after this point does not reach this popup. The
    // clean-up has its own subscription member, as storing it in `confirm` would remove the
    // answer.
    if (YesClose && onYes)
        controller->cleanUpYes = onYes->Subscribe(cleanUp);
    if (NoClose && onNo)
        controller->cleanUpNo = onNo->Subscribe(cleanUp);
    engine::SceneObject& popup = controller->Object();
    Toolkit().ShowOrEnqueue(popup);
    return &popup;
}

// Holds until the next CleanUp. With (true, false), yes raises PopupConfirm and then hides the
// popup, while no raises PopupCancel and leaves it open.
void PopupManager::EnableAutoClose(bool yes, bool no) {
    YesClose = yes;
    NoClose = no;
    AutoClose = true;
}

void PopupManager::CleanUp() {
    engine::SceneObject* last = LastPopup.Get();
    if (last) {
        // The handlers are dropped before hiding, so further clicks on this popup raise nothing.
        // If the popup is already gone, the flags below are still cleared.
        if (auto* controller = last->GetComponentInChildren<MenuControllerTemplatePopup>()) {
            controller->cleanUpYes.Reset();
            controller->cleanUpNo.Reset();
            controller->confirm.Reset();
            controller->cancel.Reset();
        }
    }
    // The three flags go back together, so the next popup does not inherit the automatic closing.
    // Without AutoClose the popup loses its handlers but stays on screen.
    if (AutoClose) {
        if (last)
            Toolkit().Hide(*last);
        AutoClose = YesClose = NoClose = false;
    }
    LastPopup.Reset();
}

// Only creates the popup; showing it is left to the caller, as ShowPopup does.
engine::SceneObject* PopupManager::GenerateSimplePopup(const std::string& popupName) {
    return Toolkit().Create(popupName);
}

engine::SceneObject* PopupManager::ShowPopup(const std::string& popupName) {
    engine::SceneObject* popup = GenerateSimplePopup(popupName);
    if (popup)
        Toolkit().ShowOrEnqueue(*popup);
    // A result means the popup was created, not that it is visible yet, since it may be queued.
    return popup;
}

void PopupManager::SetMatchmakingEvent(const std::string& event,
                                       const std::optional<MatchmakingFriend>& opponent) {
    // Only the first event builds the popup. While it is held, later calls just send their event,
    // and their `opponent` is not used.
    if (!Matchmaking) {
        if (engine::SceneObject* popup = Toolkit().Create(MATCH_INFO)) {
            Matchmaking = popup->Handle();
            if (auto* controller = popup->GetComponentInChildren<MatchmakingPopup>()) {
                // Init comes first because it sets the mode, clock and cancel action; InitEnemy
                // then adds the card. Both run before Show, so the popup appears already filled.
                controller->Init(opponent ? std::optional(opponent->PlayFabId) : std::nullopt);
                if (opponent)
                    controller->InitEnemy(opponent->PlayFabId, opponent->DisplayName);
            }
            Toolkit().Show(*popup);
        }
    }
    // Sent on each call, also when the popup already existed or could not be created.
    engine::Runtime::Current().GetUiEvents().Send(event);
}

void PopupManager::HideMatchmaking() {
    if (engine::SceneObject* popup = Matchmaking.Get())
        Toolkit().Hide(*popup);
    // Cleared even if the popup is already gone, so the next matchmaking event builds a new one.
    Matchmaking.Reset();
}

engine::SceneObject* PopupManager::CreateOnCanvas(const char* prefab) {
    engine::SceneObject* canvas = engine::FindWithTag("Canvas");
    // Without a screen the panel still shows, above everything like the popups.
    return engine::Scenes().Instantiate(prefab, canvas ? canvas : &Toolkit().Layer());
}

engine::SceneObject* PopupManager::ShowPopUpMessage(const std::string& text,
                                                    const std::optional<std::string>& title) {
    engine::SceneObject* panel = CreateOnCanvas(MESSAGE_PANEL);
    if (!panel)
        return nullptr;
    // Looked for on the panel's root only, not among its children as for the generic popups. A
    // missing title takes the default key's text, but an empty one that was passed in stays empty.
    if (auto* controller = panel->GetComponent<MenuControllerPopUpMessage>())
        controller->SetTexts(text, title ? *title : Localize(DEFAULT_MESSAGE_TITLE_KEY));
    return panel;
}

engine::SceneObject* PopupManager::ShowLeaveWarning() {
    return ShowWarning(LEAVE_WARNING);
}

engine::SceneObject* PopupManager::ShowRestartWarning() {
    return ShowWarning(RESTART_WARNING);
}

engine::SceneObject* PopupManager::ShowWarning(const char* name) {
    engine::SceneObject* popup = Toolkit().Create(name);
    if (popup)
        Toolkit().ShowOrEnqueue(*popup);
    return popup;
}

void PopupManager::ShowPopUpPlayerName() {
    ShowPopup(FIRST_POPUP);
}

engine::SceneObject* PopupManager::ShowDrawPopup(int currentEmptyMoves) {
    engine::SceneObject* panel = CreateOnCanvas(DRAW_PANEL);
    if (!panel)
        return nullptr;
    // Never a negative count, should the offer come after the limit.
    const int left =
        std::max(0, settings::Storage::Instance().EmptyMoveLimit() - currentEmptyMoves);
    // With a limit of 20 and 17 empty moves the number shown is 3; with 22 moves it is 0. The two
    // localized halves are joined around it with single spaces.
    if (engine::SceneObject* label = panel->FindChild("Panel_PlayerName/Label_WelcomeText"))
        if (auto* text = label->GetComponent<engine::Text>())
            text->SetText(Localize("draw_description_start") + " " + std::to_string(left) + " " +
                          Localize("draw_description_end"));
    return panel;
}

engine::SceneObject* PopupManager::GenerateFriendListPopup(const FriendNotification& config,
                                                           const std::string& playerName) {
    engine::SceneObject* popup = Toolkit().Create(FRIEND_NOTIFICATION);
    if (!popup) {
        engine::Log::Error("Failed to create popup");
        return nullptr;
    }
    auto* setter = popup->GetComponentInChildren<FriendListNotificationSetter>();
    if (!setter) {
        engine::Log::Error("No controller on popup");
        // Destroyed because a notice that cannot be filled must not stay behind unshown.
        engine::Destroy(*popup);
        return nullptr;
    }
    // Only the message is a key; the player's name and the icon are used as given.
    setter->Init(Localize(config.MessageKey), playerName, config.Icon);
    // Queued and not shown directly, so the notice waits its turn. LastPopup is left alone, so a
    // question still open keeps its clean-up.
    Toolkit().Enqueue(*popup);
    return popup;
}

}  // namespace ui
