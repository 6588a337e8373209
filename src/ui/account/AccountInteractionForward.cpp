/*
 * Drives the account screen: it binds the buttons, checks what was typed, hands the work to the
 * account service and shows the outcome in popups and labels. Start binds nothing when a required
 * part is missing. Register, login and reset share one path: validate, subscribe to the outcome,
 * turn the button off, make the call; the outcome handler then unsubscribes and turns the button
 * on again. Starting over goes through a two-button question instead, whose yes leads to
 * UnlinkDevice and from there back to the info view.
 */
#include "ui/account/AccountInteractionForward.h"

#include <exception>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/ui/Popups.h"
#include "engine/ui/UiEvents.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "ui/account/AccountAccess.h"
#include "ui/popups/PopupComponents.h"
#include "ui/popups/PopupManager.h"
#include "ui/screens/MenuControllerRules.h"
#include "ui/screens/ScreenParts.h"

namespace ui {
namespace {

// Empty text counts as blank too, because the search finds nothing in either case: "" and " \t"
// are blank, " a" is not.
bool Blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The buttons that only switch views, and the event each sends.
struct ViewButton {
    const char* path;
    const char* event;
};
// The three back buttons send the event that Start also listens to, so returning to the info view
// refreshes its labels.
constexpr ViewButton kViewButtons[] = {
    {"Views/View_Info/Links/Unlinked/Button_ShowRegister", "OpenRegisterView"},
    {"Views/View_Info/Button_ShowLogin", "OpenLoginView"},
    {"Views/View_Login/Button_ShowReset", "OpenResetView"},
    {"Views/View_Register/Button_Back", "OpenAccountInfoView"},
    {"Views/View_Login/Button_Back", "OpenAccountInfoView"},
    {"Views/View_Reset/Button_Back", "OpenAccountInfoView"},
};

}  // namespace

// Tests five inputs and four buttons. The login and reset inputs are not among them: if one is
// absent, Input() reads it as empty and the player gets the empty-input popup.
bool AccountInteractionForward::ReferencesMissing() {
    engine::SceneObject& screen = Object();
    for (const char* path : {EMAIL, EMAIL2, PASSWORD, PASSWORD2, USERNAME})
        if (!Part<engine::InputField>(screen, path))
            return true;
    for (const char* path : {REGISTER_SEND, RESET_SEND, LOGIN_EMAIL, CREATE_NEW_ACCOUNT})
        if (!Part<engine::Button>(screen, path))
            return true;
    return false;
}

void AccountInteractionForward::Start() {
    if (ReferencesMissing()) {
        engine::Log::Error("Some references missing ( AccountInteractionForward )");
        return;
    }
    BindButtons();
    // Registered before the event is sent at the end of Start, so that this first send can already
    // fill the labels.
    subscriptions_.push_back(engine::Runtime::Current().GetUiEvents().Listen(
        "OpenAccountInfoView", [this] { UpdateAccountInfo(); }));
    // Without an account service the screen still opens; it just does not follow name changes.
    if (backend::AccountService* account = Account())
        subscriptions_.push_back(
            account->OnNameChanged.Subscribe([this](const std::string&) { UpdateAccountInfo(); }));
    SendUiEvent("OpenAccountInfoView");
}

void AccountInteractionForward::BindButtons() {
    engine::SceneObject& screen = Object();
    subscriptions_.push_back(OnClick(screen, REGISTER_SEND, [this] { RegisterSendCall(); }));
    subscriptions_.push_back(OnClick(screen, RESET_SEND, [this] { ResetEmailCall(); }));
    subscriptions_.push_back(OnClick(screen, LOGIN_EMAIL, [this] { LoginEmailCall(); }));
    subscriptions_.push_back(OnClick(screen, CREATE_NEW_ACCOUNT, [this] { CreateAccountCall(); }));
    // The lambda copies the event pointer, which refers to a string literal and so stays valid
    // after the loop.
    for (const ViewButton& button : kViewButtons)
        subscriptions_.push_back(
            OnClick(screen, button.path, [event = button.event] { SendUiEvent(event); }));
    subscriptions_.push_back(OnClick(screen, "Views/View_Info/Name/Button_ChangeName", [] {
        if (PopupManager* popups = PopupManager::Instance())
            popups->ShowPopUpPlayerName();
    }));
    subscriptions_.push_back(OnClick(screen, "Button_Close", [this] { CloseOverlay(Object()); }));
}

// The callbacks capture this, so each subscription has to go before the component does.
void AccountInteractionForward::OnDestroy() {
    subscriptions_.clear();
    registered_.Reset();
    registerFailed_.Reset();
    loggedIn_.Reset();
    reset_.Reset();
    unlinked_.Reset();
    newAccountConfirm_.Reset();
    newAccountCancel_.Reset();
    // A question whose buttons this screen disabled must not outlive it.
    if (engine::SceneObject* question = newAccountQuestion_.Get();
        question && engine::Runtime::Exists())
        engine::Runtime::Current().GetPopups().Hide(*question);
}

// A missing field reads as empty text, which the callers' checks then refuse like an input left
// unfilled.
std::string AccountInteractionForward::Input(const char* path) {
    auto* field = Part<engine::InputField>(Object(), path);
    return field ? field->Value() : std::string();
}

void AccountInteractionForward::SetButton(const char* path, bool interactable) {
    if (auto* button = Part<engine::Button>(Object(), path))
        button->SetInteractable(interactable);
}

void AccountInteractionForward::ShowPopup(const LocaKeys::PopupKeys& keys) {
    ShowPopup(keys, keys.Message);
}

// Title and button come from keys and only the message is replaced. Login and reset use this to
// show success and failure in the same popup. Without a popup manager nothing is shown.
void AccountInteractionForward::ShowPopup(const LocaKeys::PopupKeys& keys,
                                          const std::string& messageKey) {
    if (PopupManager* popups = PopupManager::Instance())
        popups->GeneratePopupKeys(keys.Title, messageKey, keys.Button);
}

// Without a service the labels keep their texts. With one, all three are rewritten on each call,
// with empty text where there is no value.
void AccountInteractionForward::UpdateAccountInfo() {
    backend::AccountService* account = Account();
    if (!account)
        return;
    engine::SceneObject& screen = Object();
    const auto& data = account->GetData();
    const std::string name = account->GetDisplayName().value_or("");
    SetText(screen, DISPLAY_NAME_INFO, name);
    if (data)
        engine::Log::Info("[Account] Showing " + data->PlayfabID + " (entity " +
                          data->GetEntityID() + ") named " + name);
    // After a start over the new account has none: the old texts must go.
    std::string email, username;
    if (data && account->IsPlayFabLinked()) {
        const auto& info = data->Account;
        // The private part may be absent; the e-mail is then empty while the user name is still
        // shown.
        email = info.PrivateInfo ? info.PrivateInfo->Email : std::string();
        username = info.Username;
    }
    SetText(screen, EMAIL_INFO, email);
    SetText(screen, USERNAME_INFO, username);
}

void AccountInteractionForward::Request(const char* button, engine::Subscription& answer,
                                        const std::function<void()>& call) {
    // Off before the call, not after it: an answer raised while the call still runs turns the
    // button on, and disabling it later would leave it off with no further answer to come.
    SetButton(button, false);
    try {
        call();
    } catch (const std::exception& e) {
        // Refused without an answer: nothing is waited for.
        engine::Log::Error(e.what());
        // Left subscribed, this listener would react to the outcome of a later operation that it
        // did not start.
        answer.Reset();
        SetButton(button, true);
    }
}

// ---- Attach an e-mail account -----------------------------------------------------------

void AccountInteractionForward::RegisterSendCall() {
    // The first check that fails shows its popup and ends the method. Nothing is subscribed or
    // turned off until all of them pass, so a refusal has nothing to undo.
    const std::string email = Input(EMAIL), email2 = Input(EMAIL2);
    const std::string password = Input(PASSWORD), password2 = Input(PASSWORD2);
    const std::string username = Input(USERNAME);
    backend::AccountService* account = Account();
    // The second e-mail is only tested for being empty and the second password not at all. The
    // comparisons below refuse the rest: once the first entry is known not to be blank, an empty
    // or all-space repetition cannot equal it.
    if (Blank(email) || email2.empty() || Blank(password) || Blank(username)) {
        engine::Log::Error("Some inputs are empty");
        return ShowPopup(DefaultErrorEmpty);
    }
    // Exact comparisons: e-mails differing only in case are different.
    if (email != email2) {
        engine::Log::Info("Email not identical");
        return ShowPopup(EmailNotIdentical);
    }
    if (password != password2) {
        engine::Log::Info("Password not identical");
        return ShowPopup(PasswordNotIdentical);
    }
    // A missing service and a running request end in the same popup. Stopping here also keeps the
    // listeners of the running request from being replaced.
    if (!account || account->HasActiveRequest()) {
        engine::Log::Info("Still running request");
        return ShowPopup(DefaultUnknown);
    }
    // A failure can arrive through either event, as false or as the separate fail event. Both lead
    // to RegisterAnswered, which drops both listeners, so one attempt is handled once.
    registered_ = account->OnPlayFabRegister.Subscribe([this](bool ok) { RegisterAnswered(ok); });
    registerFailed_ = account->OnPlayFabRegisterFail.Subscribe([this] { RegisterAnswered(false); });
    // A refusal that throws has raised OnPlayFabRegisterFail before: the button is back on.
    engine::Subscription none;
    // Capturing by reference works because Request makes the call before it returns, while these
    // locals still exist.
    Request(REGISTER_SEND, none, [&] { account->RegisterAccount(email, password, username); });
}

// Runs for success and failure alike. Both listeners go first, so a second event from the same
// attempt finds nobody listening.
void AccountInteractionForward::RegisterAnswered(bool success) {
    registered_.Reset();
    registerFailed_.Reset();
    SetButton(REGISTER_SEND, true);
    if (!success)
        return;  // the account service showed why
    UpdateAccountInfo();
    SendUiEvent("OpenAccountInfoView");
    ShowPopup(AccountRegistered);
}

// ---- Log in with an e-mail account ------------------------------------------------------

void AccountInteractionForward::LoginEmailCall() {
    const std::string email = Input(EMAIL_LOGIN), password = Input(PASSWORD_LOGIN);
    backend::AccountService* account = Account();
    if (Blank(password) || Blank(email)) {
        engine::Log::Error("Email or password is missing");
        return ShowPopup(DefaultErrorEmpty);
    }
    if (!account || account->HasActiveRequest()) {
        engine::Log::Info("Still running request");
        return ShowPopup(DefaultUnknown);
    }
    // The listener removes itself on the first answer and turns the button on for either outcome;
    // the labels are read again only after a successful login.
    loggedIn_ = account->OnPlayFabLogin.Subscribe([this](bool ok) {
        loggedIn_.Reset();
        SetButton(LOGIN_EMAIL, true);
        if (ok)
            UpdateAccountInfo();
        ShowPopup(LoginPopup, ok ? LoginPopup.Message : LoginPopupMessageFailed);
    });
    // Unlike in registration, the real listener is handed over, so a call that throws also removes
    // it.
    Request(LOGIN_EMAIL, loggedIn_, [&] { account->LoginPlayFab(password, "", email); });
}

// ---- Reset the password -----------------------------------------------------------------

void AccountInteractionForward::ResetEmailCall() {
    const std::string email = Input(EMAIL_RESET);
    backend::AccountService* account = Account();
    if (Blank(email)) {
        engine::Log::Error("Empty email");
        return ShowPopup(DefaultErrorEmpty);
    }
    if (!account || account->HasActiveRequest()) {
        engine::Log::Error("Active Request running");
        return ShowPopup(DefaultUnknown);
    }
    // Same pattern as the login, but the labels are left alone whatever the outcome.
    reset_ = account->OnPlayFabReset.Subscribe([this](bool ok) {
        reset_.Reset();
        SetButton(RESET_SEND, true);
        ShowPopup(ResetPopup, ok ? ResetPopup.Message : ResetPopupMessageFailed);
    });
    Request(RESET_SEND, reset_, [&] { account->ResetPlayFab(email); });
}

// ---- Start over with a new account ------------------------------------------------------

void AccountInteractionForward::CreateAccountCall() {
    PopupManager* popups = PopupManager::Instance();
    if (!popups)
        return;
    // These events belong to the popup manager and not to this one question. Whichever answer
    // comes first must therefore drop both listeners, or the yes of a later popup would start a
    // new account.
    newAccountConfirm_ = popups->PopupConfirm.Subscribe([this] { ConfirmNewAccount(); });
    newAccountCancel_ = popups->PopupCancel.Subscribe([this] {
        newAccountConfirm_.Reset();
        newAccountCancel_.Reset();
    });
    // The yes button keeps the question open (disabled) until the new account is there.
    popups->EnableAutoClose(false, true);
    engine::SceneObject* question = popups->GeneratePopupTwo(CreateNewAccountPopup);
    // Kept as a reference that is tested before each use, since the popup may be gone by then. If
    // no popup was made, it is set to empty.
    newAccountQuestion_ = question ? question->Handle() : engine::Ref<engine::SceneObject>();
}

// The question stays open while the device is unlinked. Its buttons are turned off so that neither
// can be pressed a second time, and NewAccountAnswered closes it.
void AccountInteractionForward::ConfirmNewAccount() {
    newAccountConfirm_.Reset();
    newAccountCancel_.Reset();
    if (engine::SceneObject* question = newAccountQuestion_.Get()) {
        if (auto* controller = question->GetComponentInChildren<MenuControllerTemplatePopup>()) {
            for (engine::Button* button : {controller->Button(), controller->ButtonNo()})
                if (button)
                    button->SetInteractable(false);
        }
    }
    backend::AccountService* account = Account();
    // With no service there is no answer to wait for, so the question is closed at once.
    if (!account)
        return NewAccountAnswered();
    // Subscribed before the call, so an answer raised during it is heard. The flag is not looked
    // at: either outcome closes the question and opens the info view.
    unlinked_ = account->OnUnlinkDevice.Subscribe([this](bool) { NewAccountAnswered(); });
    account->UnlinkDevice();
}

// Hides the question if it still exists, then forgets it, so that OnDestroy does not hide it
// again.
void AccountInteractionForward::NewAccountAnswered() {
    unlinked_.Reset();
    if (engine::SceneObject* question = newAccountQuestion_.Get())
        engine::Runtime::Current().GetPopups().Hide(*question);
    newAccountQuestion_.Reset();
    SendUiEvent("NoLogin");
    // Start's listener reads the account again on this event, which replaces the old account's
    // texts.
    SendUiEvent("OpenAccountInfoView");
}

}  // namespace ui
