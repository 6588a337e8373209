#pragma once

#include <functional>
#include <string>

#include "backend/AccountDialogs.h"
#include "engine/Event.h"

namespace ui {

// The account service's popups and questions through the popup manager: one-button popups
// from localization keys, two-button questions that wait for the player's answer and close on
// either button, and interface events. One question at a time: the service asks no second one
// while the first is open.
class PopupAccountDialogs final : public backend::AccountDialogs {
  public:
    void ShowMessage(const std::string& titleKey, const std::string& messageKey,
                     const std::string& buttonKey, const std::string& templateName) override;
    void AskQuestion(const std::string& titleKey, const std::string& messageKey,
                     const std::string& yesKey, const std::string& noKey,
                     const std::string& templateName, std::function<void()> onConfirm,
                     std::function<void()> onCancel) override;
    void SendInterfaceEvent(const std::string& name) override;

  private:
    // Unsubscribes both handlers, then runs the answer.
    void Answer(std::function<void()> handler);

    engine::Subscription confirm_, cancel_;
};

}  // namespace ui
