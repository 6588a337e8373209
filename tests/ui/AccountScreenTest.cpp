// The account screen, the name popup and the account popups against a real server: every
// refusal is a popup and sends nothing, and what is sent reaches the backend.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "EmbeddedServer.h"
#include "LocalizationFixture.h"
#include "backend/AccountService.h"
#include "backend/FrameTimers.h"
#include "backend/HttpPlayFabApi.h"
#include "backend/PlayFabService.h"
#include "engine/PreferenceStore.h"
#include "engine/net/HttpClient.h"
#include "engine/ui/Popups.h"
#include "engine/ui/UiEvents.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"
#include "session/GameMode.h"
#include "settings/BoardingSetupStates.h"
#include "settings/Storage.h"
#include "ui/UiComponents.h"
#include "ui/account/AccountEvents.h"
#include "ui/account/AccountInteractionForward.h"
#include "ui/account/DisplayNamePopup.h"
#include "ui/account/PopupAccountDialogs.h"
#include "ui/popups/PopupComponents.h"
#include "ui/popups/PopupManager.h"
#include "ui/screens/ScreenParts.h"

namespace ui::test {
namespace {

using engine::SceneObject;

// The shipped account scene and popups in English over a game's client stack, logged in with
// the device against a server of its own.
class AccountScreenTest : public LocalizationFixture {
  protected:
    // Builds the client stack from the members, installs the process-wide services, logs in and
    // only then loads the scene, so every test starts on an account screen whose device account
    // already exists.
    AccountScreenTest()
        : server_("account-screen"),
          api_({server_->Url(), "", std::chrono::milliseconds(5000)},
               backend::SendThrough(engine::HttpClient::Shared())),
          queue_(api_, timers_),
          device_({"device-one", "Test", "Linux"}) {
        // The preference store and the account service are reached through static accessors, so
        // each test installs fresh ones and the destructor takes them out again.
        engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
        engine::Resources::Get().SetRoot(SOURCE_ASSETS);
        RegisterUiComponents();
        StartService("EN");
        NewObject("PopupManager").AddComponent<PopupManager>();
        backend::AccountService::Install(
            std::make_unique<backend::AccountService>(queue_, device_, dialogs_));
        Account().Login();
        // Login is answered over HTTP, so frames have to run until the reply has been handled.
        // EXPECT is used because ASSERT cannot return from a constructor.
        EXPECT_TRUE(Pump([this] { return Account().IsLoggedIn(); }));
        runtime_.Scenes().LoadScene(AccountInteractionForward::SCENE,
                                    engine::LoadSceneMode::Additive);
        Frames(3);
        runtime_.GetPopups().HideAll();  // the account help of the first visit
        Frames(1);
    }
    // The account service was built on queue_, device_ and dialogs_, which are destroyed after
    // this body, so it is uninstalled first. NameValue is static and would carry the proposed name
    // into the next test if it were not cleared.
    ~AccountScreenTest() override {
        backend::AccountService::Install(nullptr);
        engine::PreferenceStore::Install(nullptr);
        HideAfterNameChanged::NameValue.clear();
    }

    static backend::AccountService& Account() { return backend::AccountService::Instance(); }

    // Frames with real time between them until `done` holds; false after ten seconds.
    bool Pump(const std::function<bool()>& done) {
        // Each step moves the backend timers on by one frame and runs one frame of the scene, so
        // delayed backend work and the UI advance together.
        return testsupport::PumpUntil(engine::Dispatcher::Main(), done, [this] {
            timers_.Update(kFrame);
            Frames(1);
        });
    }
    // Waits for the end of the request, whatever its outcome; callers read the popups or the
    // account afterwards to learn how it went.
    bool Idle() {
        return Pump([] { return !Account().HasActiveRequest(); });
    }

    SceneObject& At(const std::string& path) {
        SceneObject* object = runtime_.Scenes().Find(path);
        EXPECT_NE(object, nullptr) << path;
        return *object;
    }
    // The path is relative to Canvas/Views. The text is set on the component directly, so a form
    // can be filled before its view has been opened.
    void Type(const std::string& path, const std::string& text) {
        At("Canvas/Views/" + path).GetComponent<engine::InputField>()->SetText(text);
    }
    // As a player's tap: the button's click and whatever else the object does on a tap.
    void Tap(const std::string& path) {
        // Takes the full path, unlike Type and TapView, because popups live under PopupLayer and
        // not under Canvas.
        EXPECT_TRUE(runtime_.GetInput().Tap(At(path))) << path;
        Frames(1);
    }
    // Shows the view the path starts with, as its button would, then taps there.
    void TapView(const std::string& path) {
        // The part before the first slash picks the event: "View_Login/Button_LoginEmail" gives
        // "View_Login" and sends "OpenLoginView". A view missing from this map makes at() throw,
        // so a new view needs an entry here.
        static const std::map<std::string, std::string> events{
            {"View_Info", "OpenAccountInfoView"},
            {"View_Register", "OpenRegisterView"},
            {"View_Login", "OpenLoginView"},
            {"View_Reset", "OpenResetView"}};
        runtime_.GetUiEvents().Send(events.at(path.substr(0, path.find('/'))));
        Tap("Canvas/Views/" + path);
    }

    // The titles of the generic popups showing, oldest first.
    std::vector<std::string> Titles() {
        // Popups without the generic component are left out. Comparing the result with a
        // one-element list therefore proves both the title and that no second generic popup is
        // showing.
        std::vector<std::string> titles;
        for (SceneObject* popup : runtime_.GetPopups().Shown())
            if (auto* c = popup->GetComponentInChildren<MenuControllerTemplatePopup>())
                titles.push_back(c->Title()->Value());
        return titles;
    }
    std::string Text(const std::string& key) { return Localized(key); }
    void CloseAll() {
        runtime_.GetPopups().HideAll();
        Frames(1);
    }
    void FillRegister(const std::string& email, const std::string& email2,
                      const std::string& password, const std::string& password2,
                      const std::string& username) {
        Type("View_Register/Input_Email", email);
        Type("View_Register/Input_Email2", email2);
        Type("View_Register/Input_Password", password);
        Type("View_Register/Input_Password2", password2);
        Type("View_Register/Input_Username", username);
    }
    // Another account request runs: the next dialog must find the service busy.
    void StartOtherRequest() {
        // Uses an address that no test registers, so the request changes no account. The ASSERT
        // leaves only this helper when it fails, and the calling test goes on.
        Account().ResetPlayFab("nobody@example.com");
        ASSERT_TRUE(Account().HasActiveRequest());
    }
    // Registers ann@example.com with the account of this device.
    void Register() {
        // Goes through the real form, then closes the popups so that the caller's first look at
        // Titles() does not find the success popup of this step.
        FillRegister("ann@example.com", "ann@example.com", "secret123", "secret123", "annie");
        TapView("View_Register/Button_RegisterSend");
        ASSERT_TRUE(Pump([] { return Account().IsPlayFabLinked(); }));
        CloseAll();
    }

    // The order of these members matters: C++ constructs them from top to bottom and destroys them
    // in reverse. api_ reads the address of server_, and queue_ is built on api_ and timers_, so
    // each must come after what it uses.
    testsupport::QuietStderr quiet_;
    testsupport::EmbeddedServer server_;
    backend::FrameTimers timers_;
    backend::HttpPlayFabApi api_;
    backend::PlayFabService queue_;
    backend::FixedDeviceId device_;
    PopupAccountDialogs dialogs_;
};

TEST_F(AccountScreenTest, RegistrationInputThatIsRefusedShowsItsPopupAndSendsNothing) {
    // `title` is the key of the expected popup title, while `log` labels the failing row in the
    // test output. In each row one thing is wrong and the other fields would pass, apart from the
    // first, where both addresses are empty. Two spaces as the password count as empty.
    struct Case {
        const char *email, *email2, *password, *password2, *username, *title, *log;
    } cases[] = {
        {"", "", "secret123", "secret123", "annie", "title_popup_empty", "Some inputs are empty"},
        {"ann@example.com", "ann@example.com", "  ", "  ", "annie", "title_popup_empty",
         "Some inputs are empty"},
        {"ann@example.com", "ann@example.com", "secret123", "secret123", "", "title_popup_empty",
         "Some inputs are empty"},
        // Exact comparison: a difference in case is a difference.
        {"ann@example.com", "Ann@example.com", "secret123", "secret123", "annie",
         "title_popup_email_not_identical", "Email not identical"},
        {"ann@example.com", "ann@example.com", "secret123", "secret124", "annie",
         "title_popup_password_not_identical", "Password not identical"},
        // Lengths as typed, refused by the account service before any request.
        {"ann@example.com", "ann@example.com", "12345", "12345", "annie",
         "title_popup_registration_error", "Registration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        FillRegister(c.email, c.email2, c.password, c.password2, c.username);
        TapView("View_Register/Button_RegisterSend");
        // Checked without calling Idle() first, since waiting would let a wrongly sent request
        // finish unnoticed.
        EXPECT_FALSE(Account().HasActiveRequest());
        EXPECT_EQ(Titles(), std::vector<std::string>{Text(c.title)});
        // A refusal must leave the send button usable, or the player could not correct the input
        // and try again.
        EXPECT_TRUE(At("Canvas/" + std::string(AccountInteractionForward::REGISTER_SEND))
                        .GetComponent<engine::Button>()
                        ->Interactable());
        CloseAll();
    }
    EXPECT_TRUE(Logged("Some inputs are empty"));
    EXPECT_FALSE(Account().IsPlayFabLinked());
}

TEST_F(AccountScreenTest, EveryFormFindsTheServiceBusyWhileAnotherRequestRuns) {
    // All three forms get complete, matching input, so that the running request is the only reason
    // left for a refusal.
    FillRegister("ann@example.com", "ann@example.com", "secret123", "secret123", "annie");
    Type("View_Login/Input_EmailLogin", "ann@example.com");
    Type("View_Login/Input_PasswordLogin", "secret123");
    Type("View_Reset/Input_EmailReset", "ann@example.com");
    for (const char* button : {"View_Register/Button_RegisterSend", "View_Login/Button_LoginEmail",
                               "View_Reset/Button_ResetSend"}) {
        SCOPED_TRACE(button);
        // Needed in every round, because Idle() below lets the previous request finish before the
        // next button is tried.
        StartOtherRequest();
        TapView(button);
        EXPECT_EQ(Titles(), std::vector<std::string>{Text("title_popup_unknown")});
        ASSERT_TRUE(Idle());
        CloseAll();
    }
    // After the last wait this also shows that the refused registration was not kept back and sent
    // once the service was free.
    EXPECT_FALSE(Account().IsPlayFabLinked());
    EXPECT_TRUE(Logged("Active Request running"));
}

// Both address entries are the same text, so the form's own comparison passes and the refusal has
// to come from the server. The second attempt on the same screen shows that the failure leaves
// nothing behind that blocks or doubles the success.
TEST_F(AccountScreenTest, AFailedRegistrationThenASuccessfulOneShowsTheRegisteredPopupOnce) {
    // The server refuses the address; the account service shows why.
    FillRegister("not-an-address", "not-an-address", "secret123", "secret123", "annie");
    TapView("View_Register/Button_RegisterSend");
    ASSERT_TRUE(Idle());
    Frames(1);
    EXPECT_EQ(Titles(), std::vector<std::string>{Text("title_popup_registration_error")});
    // Shown() lists the oldest popup first, so back() is the newest one.
    auto* last =
        runtime_.GetPopups().Shown().back()->GetComponentInChildren<MenuControllerTemplatePopup>();
    EXPECT_EQ(last->Message()->Value(), Text("playfab_accountcreation_invalidemailaddress"));
    CloseAll();

    FillRegister("ann@example.com", "ann@example.com", "secret123", "secret123", "annie");
    TapView("View_Register/Button_RegisterSend");
    ASSERT_TRUE(Pump([] { return Account().IsPlayFabLinked(); }));
    Frames(2);
    // Comparing the whole list is what proves "once": a second registered popup, or one left from
    // the failed attempt, would make it longer.
    EXPECT_EQ(Titles(), std::vector<std::string>{Text("title_popup_account_registered")});
    EXPECT_EQ(At("Canvas/" + std::string(AccountInteractionForward::EMAIL_INFO))
                  .GetComponent<engine::Text>()
                  ->Value(),
              "ann@example.com");
    EXPECT_TRUE(At("Canvas/Views/View_Info").ActiveInHierarchy());
    EXPECT_TRUE(At("Canvas/Views/View_Info/Links/Linked").ActiveInHierarchy());
}

TEST_F(AccountScreenTest, LoginAndResetRefuseEmptyInputAndReportTheServersAnswer) {
    Register();
    // The order of the rows matters, because each types only the fields it names and the others
    // keep their text. The first row relies on the login password still being empty. The third
    // gives only "secret123" and logs in with the address typed by the rows before it.
    struct Case {
        const char* button;
        std::vector<std::pair<const char*, const char*>> fields;
        const char* title;
        const char* message;  // none: a refusal before sending
    } cases[] = {
        {"View_Login/Button_LoginEmail",
         {{"View_Login/Input_EmailLogin", "ann@example.com"}},
         "title_popup_empty",
         nullptr},
        {"View_Login/Button_LoginEmail",
         {{"View_Login/Input_EmailLogin", "ann@example.com"},
          {"View_Login/Input_PasswordLogin", "wrong-one"}},
         "title_popup_login_playfab",
         "txt_popup_login_playfab_failed"},
        // The device is bound to this account already: no question.
        {"View_Login/Button_LoginEmail",
         {{"View_Login/Input_PasswordLogin", "secret123"}},
         "title_popup_login_playfab",
         "txt_popup_login_playfab"},
        {"View_Reset/Button_ResetSend",
         {{"View_Reset/Input_EmailReset", " "}},
         "title_popup_empty",
         nullptr},
        {"View_Reset/Button_ResetSend",
         {{"View_Reset/Input_EmailReset", "nobody@example.com"}},
         "title_popup_reset_password",
         "txt_popup_reset_password_failed"},
        {"View_Reset/Button_ResetSend",
         {{"View_Reset/Input_EmailReset", "ann@example.com"}},
         "title_popup_reset_password",
         "txt_popup_reset_password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.title);
        for (const auto& [field, text] : c.fields)
            Type(field, text);
        TapView(c.button);
        // A refusal before sending is visible right after the tap, so it is checked at once. The
        // other rows need the server's answer and one more frame for the popup.
        if (!c.message) {
            EXPECT_FALSE(Account().HasActiveRequest());
        } else {
            ASSERT_TRUE(Idle());
            Frames(1);
        }
        // ASSERT, because the message check below calls back() on the list of popups, which must
        // not be empty.
        ASSERT_EQ(Titles(), std::vector<std::string>{Text(c.title)});
        if (c.message)
            EXPECT_EQ(runtime_.GetPopups()
                          .Shown()
                          .back()
                          ->GetComponentInChildren<MenuControllerTemplatePopup>()
                          ->Message()
                          ->Value(),
                      Text(c.message));
        CloseAll();
    }
}

TEST_F(AccountScreenTest, CancellingTheNewAccountQuestionKeepsTheAccountEvenAfterAnotherConfirm) {
    // A copy of the id, so that it still holds the old value when the account changes later in the
    // test.
    const std::string before = *Account().GetPlayfabId();
    TapView("View_Info/Button_CreateNewAccount");
    ASSERT_EQ(Titles(), std::vector<std::string>{Text("title_popup_create_new")});
    Tap("PopupLayer/Template2/Container_PopUpPanel/Container_Buttons/Button_Cancel");
    EXPECT_TRUE(Titles().empty());
    // An unrelated question answered yes must not start over.
    PopupManager::Instance()->EnableAutoClose(true, true);
    // This question appears in the same Template2 object as the cancelled one. If cancelling left
    // the earlier confirm action attached, the tap below would run it and create a new account.
    PopupManager::Instance()->GeneratePopupTwoKeys("title_popup_link", "txt_popup_link",
                                                   "btn_popup_link_yes", "btn_popup_link_no");
    Tap("PopupLayer/Template2/Container_PopUpPanel/Container_Buttons/Button_Confirm");
    // Gives a leftover action several frames to start a request before the checks that none did.
    Frames(5);
    EXPECT_FALSE(Account().HasActiveRequest());
    EXPECT_EQ(*Account().GetPlayfabId(), before);

    // The same question again, this time confirmed, which shows that the earlier cancel did not
    // disable it.
    TapView("View_Info/Button_CreateNewAccount");
    Tap("PopupLayer/Template2/Container_PopUpPanel/Container_Buttons/Button_Confirm");
    // The question stays, its buttons off, until the new account is there.
    ASSERT_EQ(Titles(), std::vector<std::string>{Text("title_popup_create_new")});
    EXPECT_FALSE(At("PopupLayer/Template2/Container_PopUpPanel/Container_Buttons/Button_Confirm")
                     .GetComponent<engine::Button>()
                     ->Interactable());
    // Waits for the changed id and for the question to close, since the popup is expected to stay
    // until the switch is complete.
    ASSERT_TRUE(Pump([&] { return Account().GetPlayfabId() != before && Titles().empty(); }));
    EXPECT_TRUE(Logged("[UI] Event NoLogin"));
}

TEST_F(AccountScreenTest, TheNamePopupProposesANameAndKeepsItForTheRun) {
    PopupManager::Instance()->ShowPopUpPlayerName();
    Frames(2);
    const std::string proposed =
        At("PopupLayer/FirstPopup/" + std::string(SetDisplayNameComponent::PLAYER_NAME))
            .GetComponent<engine::InputField>()
            ->Value();
    // Accepts one of two words, a '#' and four digits of which the first is not zero, so the
    // number runs from 1000 to 9999, as in "Player#1000".
    EXPECT_TRUE(std::regex_match(proposed, std::regex(R"((Checkers|Player)#[1-9]\d{3})")))
        << proposed;
    EXPECT_TRUE(Logged("Random name: " + proposed));
    CloseAll();
    PopupManager::Instance()->ShowPopUpPlayerName();
    Frames(2);
    EXPECT_EQ(At("PopupLayer/FirstPopup/" + std::string(SetDisplayNameComponent::PLAYER_NAME))
                  .GetComponent<engine::InputField>()
                  ->Value(),
              proposed);
    // One log line after two showings means that the second popup reused the stored name; equal
    // text alone could also come from drawing the same name twice.
    EXPECT_EQ(CountLogged("Random name: "), 1);
}

TEST_F(AccountScreenTest, ANameWithAListedWordNeverReachesTheBackendAndTheServerRefusesItToo) {
    const std::string popup = "PopupLayer/FirstPopup/";
    PopupManager::Instance()->ShowPopUpPlayerName();
    Frames(2);
    auto& input =
        *At(popup + SetDisplayNameComponent::PLAYER_NAME).GetComponent<engine::InputField>();
    auto& confirm = *At(popup + SetDisplayNameComponent::CONFIRM).GetComponent<engine::Button>();
    // The names differ in case, and two of them carry other text beside the word, so a plain
    // comparison of the whole name with a list entry would not be enough.
    for (const char* name : {"Shit42", "big MERDA", "Arschloch"}) {
        SCOPED_TRACE(name);
        input.SetText(name);
        confirm.Click();
        EXPECT_FALSE(Account().HasActiveRequest());
        EXPECT_FALSE(confirm.Interactable());  // until the input changes
    }
    // The predicate accepts every candidate, so this takes the first message component found in
    // the scenes.
    auto* message = runtime_.Scenes().FindComponent<MenuControllerPopUpMessage>(
        [](MenuControllerPopUpMessage&) { return true; });
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->textMessage()->Value(), Text("playfab_displayname_profanedisplayname"));
    // value_or makes a missing name and an empty one count alike: in both cases no name has been
    // set.
    EXPECT_EQ(Account().GetDisplayName().value_or(""), "");

    // Past the game's own check the server refuses it; the player may correct the name.
    Account().UpdateDisplayName("cazzo");
    ASSERT_TRUE(Idle());
    Frames(1);
    EXPECT_EQ(Account().GetDisplayName().value_or(""), "");
    EXPECT_TRUE(runtime_.GetPopups().IsShown("FirstPopup"));
    // The refusal is a generic popup on top of the name popup, which stays open beneath it, hence
    // back().
    EXPECT_EQ(runtime_.GetPopups()
                  .Shown()
                  .back()
                  ->GetComponentInChildren<MenuControllerTemplatePopup>()
                  ->Message()
                  ->Value(),
              Text("playfab_displayname_profanedisplayname"));
    // The input has not been changed since the last local refusal switched the button off, so it
    // is the server's refusal that switched it on again.
    EXPECT_TRUE(confirm.Interactable());

    // An accepted name may contain a letter outside ASCII, an underscore and punctuation, and must
    // come back from the service unchanged.
    input.SetText("Jürgen_42!");
    confirm.Click();
    ASSERT_TRUE(Idle());
    Frames(2);
    EXPECT_EQ(Account().GetDisplayName().value_or(""), "Jürgen_42!");
    EXPECT_FALSE(runtime_.GetPopups().IsShown("FirstPopup"));
    // The test has not closed the earlier refusal popup, so it compares the newest title and not
    // the whole list.
    EXPECT_EQ(Titles().back(), Text("title_popup_nameupdate_success"));
    EXPECT_EQ(At("Canvas/" + std::string(AccountInteractionForward::DISPLAY_NAME_INFO))
                  .GetComponent<engine::Text>()
                  ->Value(),
              "Jürgen_42!");
}

TEST_F(AccountScreenTest, TheAvatarButtonSendsTheNameAndGoesOnToTheAvatars) {
    const std::string popup = "PopupLayer/FirstPopup/";
    // The marker is static state. Clearing it here means that the check below can only see what
    // this tap set, and clearing it again at the end keeps it out of later tests.
    settings::BoardingSetupStates::ResetNavigationMarker();
    PopupManager::Instance()->ShowPopUpPlayerName();
    Frames(2);
    // The popup leaves its proposal in this static value, so the name can be read without going
    // through the input field.
    const std::string proposed = HideAfterNameChanged::NameValue;
    Tap(popup + SetDisplayNameComponent::AVATAR_BUTTON);
    ASSERT_TRUE(Idle());
    // The scene change follows the answer of the name request, so a few more frames run before the
    // avatar scene is looked up.
    Frames(3);
    EXPECT_EQ(Account().GetDisplayName().value_or(""), proposed);
    EXPECT_TRUE(settings::BoardingSetupStates::IsComingFromAvatarSelection());
    EXPECT_NE(runtime_.Scenes().GetScene(settings::Storage::Instance().AvatarSelectionScene),
              nullptr);
    settings::BoardingSetupStates::ResetNavigationMarker();
}

TEST_F(AccountScreenTest, TheAccountReminderOpensTheScreenOrStopsUntilTheGameRestarts) {
    auto& mode = NewObject("GameController").AddComponent<session::GameMode>();
    // Any value other than -1 would do as a start, since -1 is what the "don't ask again" button
    // is expected to write.
    mode.GameDoneCounter = 3;
    const std::string buttons = "PopupLayer/NewPlayerBoarding/Container_PopUpPanel/";
    auto& prefs = engine::PreferenceStore::Get();
    // Set to 0 so that the 1 read at the end must have been written by the create button.
    prefs.SetInt(FireAccountManagementEvents::ACCOUNT_INFO_HELP, 0);
    int opened = 0;
    // Counts how often the event that opens the account view is sent: still 0 after the first
    // button, 1 after the second.
    auto listening = runtime_.GetUiEvents().Listen("OpenAccountInfoView", [&] { ++opened; });

    PopupManager::Instance()->ShowPopup("NewPlayerBoarding");
    Frames(2);
    Tap(buttons + "Container_Choices/Button_DontAskAgain");
    EXPECT_EQ(mode.GameDoneCounter, -1);
    EXPECT_EQ(opened, 0);

    // Showing the popup by name works although the counter is now -1, so the second button can be
    // tested in the same run.
    PopupManager::Instance()->ShowPopup("NewPlayerBoarding");
    Frames(2);
    Tap(buttons + "Container_Buttons/Button_CreateAccount");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(prefs.GetInt(FireAccountManagementEvents::ACCOUNT_INFO_HELP, 0), 1);
    EXPECT_FALSE(runtime_.GetPopups().IsShown("NewPlayerBoarding"));
}

}  // namespace
}  // namespace ui::test
