#pragma once

#include <functional>
#include <string>

namespace backend {

// What the account service shows the player: popups from localization keys and named
// interface events. The presentation layer implements it.
class AccountDialogs {
  public:
    virtual ~AccountDialogs() = default;

    // A one-button popup.
    virtual void ShowMessage(const std::string& titleKey, const std::string& messageKey,
                             const std::string& buttonKey, const std::string& templateName) = 0;
    // A two-button question that closes on either button; exactly one answer is called.
    virtual void AskQuestion(const std::string& titleKey, const std::string& messageKey,
                             const std::string& yesKey, const std::string& noKey,
                             const std::string& templateName, std::function<void()> onConfirm,
                             std::function<void()> onCancel) = 0;
    virtual void SendInterfaceEvent(const std::string& name) = 0;
};

}  // namespace backend
