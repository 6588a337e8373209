/*
 * Carries the account service's messages, questions and interface events to the popup manager and
 * the runtime. A question subscribes to the manager's confirm and cancel events, and both lead to
 * Answer, which ends the listening before it runs the chosen handler. Where no question can be
 * shown, it is answered as cancelled, so the caller is not left waiting.
 */
#include "ui/account/PopupAccountDialogs.h"

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/ui/UiEvents.h"
#include "ui/popups/PopupManager.h"

namespace ui {

void PopupAccountDialogs::ShowMessage(const std::string& titleKey, const std::string& messageKey,
                                      const std::string& buttonKey,
                                      const std::string& templateName) {
    if (PopupManager* popups = PopupManager::Instance())
        popups->GeneratePopupKeys(titleKey, messageKey, buttonKey, templateName);
    else
        engine::Log::Warning("No popup manager for " + messageKey);
}

void PopupAccountDialogs::AskQuestion(const std::string& titleKey, const std::string& messageKey,
                                      const std::string& yesKey, const std::string& noKey,
                                      const std::string& templateName,
                                      std::function<void()> onConfirm,
                                      std::function<void()> onCancel) {
    PopupManager* popups = PopupManager::Instance();
    if (!popups) {
        // Nobody can answer: the second button leaves everything as it was.
        engine::Log::Warning("No popup manager for " + messageKey + ": answered no");
        return Answer(std::move(onCancel));
    }
    // onConfirm can be moved, but onCancel is copied below because it is needed again if the popup
    // cannot be made.
    confirm_ = popups->PopupConfirm.Subscribe(
        [this, onConfirm = std::move(onConfirm)] { Answer(onConfirm); });
    cancel_ = popups->PopupCancel.Subscribe([this, onCancel] { Answer(onCancel); });
    popups->EnableAutoClose(true, true);
    if (!popups->GeneratePopupTwoKeys(titleKey, messageKey, yesKey, noKey, templateName)) {
        // Clears the closing flags that were meant for a popup that never appeared, so they do not
        // apply to the next one.
        popups->AutoClose = popups->YesClose = popups->NoClose = false;
        Answer(onCancel);
    }
}

// The handler is taken by value because the resets may destroy the listener that holds the
// original. Resetting first also lets the handler ask a new question without losing its listeners.
void PopupAccountDialogs::Answer(std::function<void()> handler) {
    confirm_.Reset();
    cancel_.Reset();
    if (handler)
        handler();
}

void PopupAccountDialogs::SendInterfaceEvent(const std::string& name) {
    if (engine::Runtime::Exists())
        engine::Runtime::Current().GetUiEvents().Send(name);
}

}  // namespace ui
