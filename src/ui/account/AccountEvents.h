#pragma once

#include <vector>

#include "engine/Event.h"
#include "engine/SceneSingleton.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneManager.h"

namespace ui {

// Tells the account screen's views which identities are attached: "Login_Email",
// "Login_Facebook" or "NoLogin", then "HasLinkedAccount" or "NoLinkedAccount". Sent when the
// screen starts and after every successful registration, Facebook sign-in or login; the first
// visit without any identity also shows the account help ("Acc_Info_Create"), once per
// installation.
class FireAccountManagementEvents : public engine::Component {
  public:
    static constexpr const char* ACCOUNT_INFO_HELP = "ACCOUNT_INFO_HELP";

    void Start() override;
    void OnDestroy() override { subscriptions_.clear(); }

    void Trigger();
    void TriggerSome();
    void ShowInfo();

  private:
    std::vector<engine::Subscription> subscriptions_;
};

// On the account reminder ("NewPlayerBoarding"): its buttons open the account screen, mark the
// account help as seen, or stop the reminder until the game restarts.
class AccountCreationPopupComponent : public engine::Component {
  public:
    void Start() override;
    void OnDestroy() override { subscriptions_.clear(); }

    void ShowAccountInfo();
    void DisableAccountInfo();
    void OptOut();

  private:
    std::vector<engine::Subscription> subscriptions_;
};

// Opens the account screen over the current one on "OpenAccountInfoView" when it is not open
// (the reminder's button, a sign-in that switched accounts). Lives for the whole run.
class AccountScreenOpener : public engine::Singleton<AccountScreenOpener> {
  public:
    void Start() override;
    void OnDestroy() override { opened_.Reset(); }

  private:
    engine::Subscription opened_;
    engine::SceneOperationPtr loading_;
};

}  // namespace ui
