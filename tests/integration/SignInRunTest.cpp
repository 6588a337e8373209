// Google sign-in as players use it: checkers-server with its development identity provider on a
// loopback port, two headless games with their own data directories that sign in as the same
// test identity from the settings panel.
#include "ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using integration::Process;

class SignInRunTest : public integration::ProgramRunTest {
  protected:
    SignInRunTest()
        : server_(dir_ / "server.db", dir_ / "server.log", {"--dev-identity-provider"}) {
        fs::create_directories(SCREENSHOT_DIR);
    }

    // One headless game on data directory `machine` that opens the account screen, taps Google
    // and goes on with `then`; its whole log.
    std::string SignIn(const std::string& machine, const std::string& then,
                       const std::string& language) {
        const std::string script =
            "wait-until-log \"-> MainMenu\" 20\nwait 1\n"
            "tap object PopupLayer/FirstPopup/Container_PopUpPanel/Button_Close\n"
            "tap object Canvas/BottomBar/Button_Settings\nwait 0.3\n"
            "tap object Canvas/SettingsPanel/Button_Account\n"
            "wait-until-log \"[Account] Showing\" 5\nwait 0.5\n" +
            Answer("Acc_Info_Create", "Button_Confirm") + "wait 0.5\n" +
            Screenshot("signin_" + machine + "_" + language) +
            "tap object Canvas/Views/View_Info/ThirdParty/Button_Google\n" + then + "quit\n";
        Process game(
            CHECKERS_BINARY,
            {"--headless", "--server", server_.Url(), "--data-dir", (dir_ / machine).string(),
             "--script", Write(machine + ".txt", script).string(), "--lang", language,
             "--dev-sign-in", "alice"},
            dir_ / (machine + ".log"));
        EXPECT_EQ(game.Wait(std::chrono::seconds(40)), 0) << game.Log();
        return game.Log();
    }
    static std::string Answer(const std::string& popup, const std::string& button) {
        return "tap object PopupLayer/" + popup + "/Container_PopUpPanel/Container_Buttons/" +
               button + "\n";
    }
    static std::string Screenshot(const std::string& name) {
        return "screenshot " + (fs::path(SCREENSHOT_DIR) / (name + ".png")).string() + "\n";
    }

    integration::ServerProcess server_;
};

TEST_F(SignInRunTest, TheSecondMachineSwitchesToTheIdentitysAccountAndTakesItsBinding) {
    ASSERT_FALSE(server_.Url().empty()) << server_.Log();
    const std::string first =
        SignIn("a", "wait-until-log \"Service was successful linked to account\" 15\n", "EN");
    EXPECT_NE(first.find("third party service has no associated account -> auto link"),
              std::string::npos)
        << first;
    // The second machine: alice is the first one's account. It switches to it and lets the
    // device's binding move there.
    const std::string second = SignIn(
        "b",
        "wait-until-log \"Popup shown: Template2\" 30\nwait 1\n" +
            Screenshot("signin_selection_DE") + Answer("Template2", "Button_Confirm") +
            "wait-until-log \"Request permission for binding device to new account\" 5\nwait 1\n" +
            Screenshot("signin_rebind_DE") + Answer("Template2", "Button_Confirm") +
            "wait-until-log \"Bind successful\" 15\nwait 0.5\n",
        "DE");
    EXPECT_NE(second.find("Account State: PlayFab( False ), Google( True )"), std::string::npos)
        << second;
    EXPECT_EQ(server_.Log().find("token refused"), std::string::npos) << server_.Log();
}

}  // namespace
