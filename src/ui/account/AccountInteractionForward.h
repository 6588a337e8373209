/*
 * Declares the account screen's component: the paths that locate its widgets, the localization
 * keys of its popups, the button handlers and the subscriptions that tie it to events. General
 * listeners last from Start to OnDestroy, while those for a request or a question are dropped when
 * the answer arrives. The question about starting over is remembered separately, so that it can be
 * closed once answered or when the screen is destroyed.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "ui/popups/LocaKeys.h"

namespace engine {
class InputField;
}

namespace ui {

// The account screen ("Account"): attach an e-mail account, log in with one, reset its
// password, start over with a new account. Its views switch on interface events
// ("OpenAccountInfoView", "OpenRegisterView", "OpenLoginView", "OpenResetView"). Input is
// checked here, the work is the account service's; every refusal is a popup and sends nothing.
class AccountInteractionForward : public engine::Component {
  public:
    static constexpr const char* SCENE = "Account";
    // Child paths of the screen's parts.
    static constexpr const char* EMAIL = "Views/View_Register/Input_Email";
    // The repeated entry has to match EMAIL exactly, including case and surrounding spaces.
    static constexpr const char* EMAIL2 = "Views/View_Register/Input_Email2";
    static constexpr const char* USERNAME = "Views/View_Register/Input_Username";
    static constexpr const char* PASSWORD = "Views/View_Register/Input_Password";
    // Compared with PASSWORD character by character; a repetition left empty is refused as not
    // identical.
    static constexpr const char* PASSWORD2 = "Views/View_Register/Input_Password2";
    static constexpr const char* REGISTER_SEND = "Views/View_Register/Button_RegisterSend";
    static constexpr const char* EMAIL_LOGIN = "Views/View_Login/Input_EmailLogin";
    static constexpr const char* PASSWORD_LOGIN = "Views/View_Login/Input_PasswordLogin";
    static constexpr const char* LOGIN_EMAIL = "Views/View_Login/Button_LoginEmail";
    static constexpr const char* EMAIL_RESET = "Views/View_Reset/Input_EmailReset";
    static constexpr const char* RESET_SEND = "Views/View_Reset/Button_ResetSend";
    static constexpr const char* CREATE_NEW_ACCOUNT = "Views/View_Info/Button_CreateNewAccount";
    static constexpr const char* EMAIL_INFO = "Views/View_Info/Status/Status_Email/Label_Email";
    static constexpr const char* USERNAME_INFO =
        "Views/View_Info/Status/Status_Email/Label_Username";
    static constexpr const char* DISPLAY_NAME_INFO = "Views/View_Info/Name/Label_DisplayName";

    // Message is the success text; ResetPopupMessageFailed takes its place on failure, while title
    // and button stay.
    LocaKeys::PopupKeys ResetPopup{"title_popup_reset_password", "txt_popup_reset_password",
                                   "btn_popup_reset_password"};
    std::string ResetPopupMessageFailed = "txt_popup_reset_password_failed";
    // Works like ResetPopup, with LoginPopupMessageFailed as the text for a failed login.
    LocaKeys::PopupKeys LoginPopup{"title_popup_login_playfab", "txt_popup_login_playfab",
                                   "btn_popup_login_playfab"};
    std::string LoginPopupMessageFailed = "txt_popup_login_playfab_failed";
    // Shared by register, login and reset for a required input that is empty or holds only spaces.
    LocaKeys::PopupKeys DefaultErrorEmpty{"title_popup_empty", "txt_popup_empty",
                                          "btn_popup_empty"};
    // Shown both when there is no account service and when another request is still running.
    LocaKeys::PopupKeys DefaultUnknown{"title_popup_unknown", "txt_popup_unknown",
                                       "btn_popup_unknown"};
    LocaKeys::PopupKeys EmailNotIdentical{"title_popup_email_not_identical",
                                          "txt_popup_email_not_identical",
                                          "btn_popup_email_not_identical"};
    LocaKeys::PopupKeys PasswordNotIdentical{"title_popup_password_not_identical",
                                             "txt_popup_password_not_identical",
                                             "btn_popup_password_not_identical"};
    LocaKeys::PopupKeys AccountRegistered{"title_popup_account_registered",
                                          "txt_popup_account_registered",
                                          "btn_popup_account_registered"};
    // Asked before starting over: yes leads to ConfirmNewAccount, cancel only drops the two
    // listeners.
    LocaKeys::PopupTwoKeys CreateNewAccountPopup{"title_popup_create_new", "txt_popup_create_new",
                                                 "btn_unknown_error", "btn_cancel"};

    void Start() override;
    void OnDestroy() override;

    // Register, login and reset do not wait for the outcome; it reaches the screen through the
    // subscriptions below.
    void RegisterSendCall();
    void LoginEmailCall();
    void ResetEmailCall();
    void CreateAccountCall();
    void UpdateAccountInfo();

  private:
    // True as soon as one required part is absent; Start then logs an error and leaves the screen
    // unbound.
    bool ReferencesMissing();
    void BindButtons();
    std::string Input(const char* path);
    void SetButton(const char* path, bool interactable);
    // Turns the button off and makes the call; a call refused by an exception (logged) drops
    // `answer`, the listener for its outcome, and turns the button on again.
    void Request(const char* button, engine::Subscription& answer,
                 const std::function<void()>& call);
    void ShowPopup(const LocaKeys::PopupKeys& keys);
    // messageKey replaces keys.Message; title and button are still taken from keys.
    void ShowPopup(const LocaKeys::PopupKeys& keys, const std::string& messageKey);
    // On false only the button comes back; labels, view and popup belong to success.
    void RegisterAnswered(bool success);
    void ConfirmNewAccount();
    void NewAccountAnswered();

    // Filled by Start and BindButtons and held until OnDestroy.
    std::vector<engine::Subscription> subscriptions_;
    // One listener per kind of outcome, held only while that answer is awaited.
    engine::Subscription registered_, registerFailed_, loggedIn_, reset_, unlinked_;
    // Held only while the question is unanswered; either answer empties both.
    engine::Subscription newAccountConfirm_, newAccountCancel_;
    // Still needed after a yes, because the popup stays open until the unlinking has ended.
    engine::Ref<engine::SceneObject> newAccountQuestion_;
};

}  // namespace ui
