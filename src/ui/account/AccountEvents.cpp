/*
 * Connects the account state to the UI through named events. One component reports the attached
 * identities when it starts and after successful sign-ins, one wires the buttons of the account
 * reminder, and one answers "OpenAccountInfoView" by loading the account screen. The reminder and
 * the opener know each other just through that event, while the reminder and the help popup share
 * the stored ACCOUNT_INFO_HELP mark.
 */
#include "ui/account/AccountEvents.h"

#include "engine/PreferenceStore.h"
#include "engine/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/UiEvents.h"
#include "session/GameMode.h"
#include "ui/account/AccountAccess.h"
#include "ui/account/AccountInteractionForward.h"
#include "ui/popups/PopupManager.h"
#include "ui/screens/ScreenParts.h"

namespace ui {
void FireAccountManagementEvents::Start() {
    if (backend::AccountService* account = Account()) {
        auto refresh = [this](bool success) {
            if (success) {
                Trigger();
                TriggerSome();
            }
        };
        // The handler captures this, so the subscriptions are kept and cleared in OnDestroy.
        subscriptions_.push_back(account->OnPlayFabRegister.Subscribe(refresh));
        subscriptions_.push_back(account->OnFacebookLogin.Subscribe(refresh));
        // An e-mail login or a start over replaces the account: its identities change too.
        subscriptions_.push_back(account->OnLogin.Subscribe(refresh));
    }
    // Sent without waiting for a sign-in, so the views get a first state; with no account service
    // that is "NoLogin" and "NoLinkedAccount".
    Trigger();
    TriggerSome();
    ShowInfo();
}

void FireAccountManagementEvents::Trigger() {
    backend::AccountService* account = Account();
    // Not exclusive: with both identities linked, both login events go out, and "NoLogin" is sent
    // when neither is.
    if (account && account->IsPlayFabLinked())
        SendUiEvent("Login_Email");
    if (account && account->IsFacebookLinked())
        SendUiEvent("Login_Facebook");
    if (!account || (!account->IsPlayFabLinked() && !account->IsFacebookLinked()))
        SendUiEvent("NoLogin");
}

void FireAccountManagementEvents::TriggerSome() {
    backend::AccountService* account = Account();
    const bool linked = account && (account->IsPlayFabLinked() || account->IsFacebookLinked());
    SendUiEvent(linked ? "HasLinkedAccount" : "NoLinkedAccount");
}

void FireAccountManagementEvents::ShowInfo() {
    auto& prefs = engine::PreferenceStore::Get();
    if (prefs.GetInt(ACCOUNT_INFO_HELP, 0) == 1)
        return;
    // Marked before the identity check, so a first visit with an identity uses up the one showing
    // too.
    prefs.SetInt(ACCOUNT_INFO_HELP, 1);
    prefs.Save();
    backend::AccountService* account = Account();
    if (account && account->AnyLinked())
        return;
    if (PopupManager* popups = PopupManager::Instance())
        popups->ShowPopup("Acc_Info_Create");
}

void AccountCreationPopupComponent::Start() {
    engine::SceneObject& popup = Object();
    subscriptions_.push_back(
        OnClick(popup, "Container_PopUpPanel/Container_Buttons/Button_CreateAccount", [this] {
            // Marked before the screen is requested, so that ShowInfo finds the 1 there and does
            // not open the help popup on top.
            DisableAccountInfo();
            ShowAccountInfo();
        }));
    subscriptions_.push_back(OnClick(
        popup, "Container_PopUpPanel/Container_Choices/Button_DontAskAgain", [this] { OptOut(); }));
}

void AccountCreationPopupComponent::ShowAccountInfo() {
    SendUiEvent("OpenAccountInfoView");
}

void AccountCreationPopupComponent::DisableAccountInfo() {
    auto& prefs = engine::PreferenceStore::Get();
    prefs.SetInt(FireAccountManagementEvents::ACCOUNT_INFO_HELP, 1);
    prefs.Save();
}

void AccountCreationPopupComponent::OptOut() {
    // Set in memory and not in the preferences, which is why the choice ends with the run.
    if (session::GameMode* owner = session::GameMode::Instance())
        owner->GameDoneCounter = -1;
}

void AccountScreenOpener::Start() {
    opened_ = engine::Runtime::Current().GetUiEvents().Listen("OpenAccountInfoView", [this] {
        engine::SceneManager& scenes = engine::Scenes();
        // Two events in one frame would otherwise load it twice.
        if (scenes.GetScene(AccountInteractionForward::SCENE) || (loading_ && !loading_->IsDone()))
            return;
        // The operation is kept so that a second event during the load sees it unfinished. Once it
        // is done, GetScene alone decides, and a closed screen can be opened again.
        loading_ =
            scenes.LoadScene(AccountInteractionForward::SCENE, engine::LoadSceneMode::Additive);
    });
}

}  // namespace ui
