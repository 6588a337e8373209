// The account screen as players use it: checkers-server on a loopback port, headless games that
// open the account screen by taps, attach an e-mail account, restart, log in with it from a
// second data directory and start over.
#include <regex>

#include "ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using integration::Process;

constexpr const char* kPopups = "PopupLayer/";
constexpr const char* kViews = "Canvas/Views/";

// What the name prompt of a player without a name gets: its proposed name, a close, or nothing
// (a player with a name sees no prompt).
enum class NamePrompt { Confirm, Close, None };

// The script lines that bring a game from the main menu onto the account screen.
std::string OpenAccountScreen(NamePrompt prompt) {
    std::string s = "wait-until-log \"-> MainMenu\" 20\nwait 1\n";
    if (prompt == NamePrompt::Confirm)
        s += std::string("tap object ") + kPopups +
             "FirstPopup/Container_PopUpPanel/Container_Buttons/Button_Confirm\n"
             "wait-until-log \"Updated display name to\" 10\n"
             "tap object " +
             kPopups + "Template/Container_PopUpPanel/Container_Buttons/Button_Confirm\n";
    else if (prompt == NamePrompt::Close)
        s +=
            std::string("tap object ") + kPopups + "FirstPopup/Container_PopUpPanel/Button_Close\n";
    s += "tap object Canvas/BottomBar/Button_Settings\nwait 0.3\n"
         "tap object Canvas/SettingsPanel/Button_Account\n"
         "wait-until-log \"[Account] Showing\" 5\nwait 0.5\n";
    return s;
}

std::string Type(const std::string& view, const std::string& field, const std::string& text) {
    return "type " + std::string(kViews) + view + "/" + field + " " + text + "\n";
}
std::string Tap(const std::string& path) {
    return "tap object " + path + "\n";
}
std::string Answer(const std::string& popup, const std::string& button) {
    return Tap(kPopups + popup + "/Container_PopUpPanel/Container_Buttons/" + button);
}

std::string LoginByEmail() {
    return Tap(std::string(kViews) + "View_Info/Button_ShowLogin") +
           Type("View_Login", "Input_EmailLogin", "ann@example.com") +
           Type("View_Login", "Input_PasswordLogin", "secret123") +
           Tap(std::string(kViews) + "View_Login/Button_LoginEmail") +
           "wait-until-log \"PlayFab login success\" 10\nwait 0.5\n";
}

// What the account screen showed last: the PlayFab id, the entity and the display name.
struct Shown {
    std::string playFabId, entity, name;
    bool operator==(const Shown&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << s.playFabId << "/" << s.entity << "/" << s.name;
}

Shown LastShown(const std::string& log) {
    static const std::regex line(R"(\[Account\] Showing (\S+) \(entity (\S+)\) named ([^\n]*))");
    Shown last;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
         ++it)
        last = {(*it)[1], (*it)[2], (*it)[3]};
    return last;
}

std::vector<std::string> DeviceLogins(const std::string& log) {
    static const std::regex line(R"(PlayFabID: (\S+))");
    std::vector<std::string> ids;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
         ++it)
        ids.push_back((*it)[1]);
    return ids;
}

class AccountRunTest : public integration::ProgramRunTest {
  protected:
    AccountRunTest() : server_(dir_ / "server.db", dir_ / "server.log") {
        fs::create_directories(SCREENSHOT_DIR);
    }

    // One headless game on data directory `machine` with the script; its whole log.
    std::string Play(const std::string& machine, const std::string& script,
                     std::vector<std::string> extra = {}) {
        const fs::path file = Write(machine + std::to_string(++runs_) + ".txt", script + "quit\n");
        std::vector<std::string> args{
            "--headless", "--server",   server_.Url(), "--data-dir", (dir_ / machine).string(),
            "--script",   file.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        Process game(CHECKERS_BINARY, args, dir_ / (machine + std::to_string(runs_) + ".log"));
        EXPECT_EQ(game.Wait(std::chrono::seconds(40)), 0) << game.Log();
        return game.Log();
    }
    static std::string Screenshot(const std::string& name) {
        return "screenshot " + (fs::path(SCREENSHOT_DIR) / name).string() + "\n";
    }

    // Attaches ann@example.com to machine a's account; what the screen showed afterwards.
    Shown Register(const std::string& language) {
        const std::string log =
            Play("a",
                 OpenAccountScreen(NamePrompt::Confirm) +
                     Screenshot("account_info_" + language + ".png") +
                     Answer("Acc_Info_Create", "Button_Confirm") +
                     Tap(std::string(kViews) + "View_Info/Links/Unlinked/Button_ShowRegister") +
                     Type("View_Register", "Input_Email", "ann@example.com") +
                     Type("View_Register", "Input_Email2", "ann@example.com") +
                     Type("View_Register", "Input_Username", "annie") +
                     Type("View_Register", "Input_Password", "secret123") +
                     Type("View_Register", "Input_Password2", "secret123") +
                     Screenshot("account_register_" + language + ".png") +
                     Tap(std::string(kViews) + "View_Register/Button_RegisterSend") +
                     "wait-until-log \"Registration completed: annie\" 10\nwait 0.5\n" +
                     Screenshot("account_registered_" + language + ".png") +
                     Answer("Template", "Button_Confirm"),
                 {"--lang", language});
        EXPECT_NE(log.find("Account State: PlayFab( False )"), std::string::npos);
        return LastShown(log);
    }

    integration::ServerProcess server_;
    int runs_ = 0;
};

TEST_F(AccountRunTest, AnEmailAttachedOnOneMachineLogsInOnAnotherWithTheSameAccount) {
    ASSERT_FALSE(server_.Url().empty());
    const Shown registered = Register("en");
    ASSERT_FALSE(registered.playFabId.empty());
    EXPECT_FALSE(registered.name.empty());

    // A restart logs in with the device again: the same account, now with its e-mail.
    const std::string restarted = Play("a", OpenAccountScreen(NamePrompt::None));
    EXPECT_EQ(DeviceLogins(restarted), std::vector<std::string>{registered.playFabId});
    EXPECT_NE(restarted.find("Account State: PlayFab( True )"), std::string::npos);
    EXPECT_EQ(LastShown(restarted), registered);

    // Machine b has an account of its own until it logs in by e-mail and takes the device along.
    const std::string other =
        Play("b",
             OpenAccountScreen(NamePrompt::Close) + Answer("Acc_Info_Create", "Button_Confirm") +
                 LoginByEmail() + Screenshot("account_rebind_de.png") +
                 Answer("Template2", "Button_Confirm") +
                 "wait-until-log \"Service was successful linked to account\" 10\nwait 0.5\n" +
                 Screenshot("account_loggedin_de.png"),
             {"--lang", "de"});
    ASSERT_EQ(DeviceLogins(other).size(), 1u);
    EXPECT_NE(DeviceLogins(other)[0], registered.playFabId);
    EXPECT_EQ(LastShown(other), registered);

    const std::string bAgain = Play("b", OpenAccountScreen(NamePrompt::None));
    EXPECT_EQ(DeviceLogins(bAgain), std::vector<std::string>{registered.playFabId});
    EXPECT_EQ(LastShown(bAgain), registered);
}

TEST_F(AccountRunTest, StartingOverGivesAFreshAccountAndTheOldOneStaysReachableByEmail) {
    ASSERT_FALSE(server_.Url().empty());
    const Shown registered = Register("de");
    ASSERT_FALSE(registered.playFabId.empty());

    const std::string log = Play(
        "a", OpenAccountScreen(NamePrompt::None) +
                 Tap(std::string(kViews) + "View_Info/Button_CreateNewAccount") + "wait 0.3\n" +
                 Screenshot("account_startover_en.png") + Answer("Template2", "Button_Confirm") +
                 "wait-until-log \"Successfully unlinked device from account -> new account\" 10\n"
                 "wait-until-log \"[Account] Showing\" 10\nwait 0.5\n" +
                 Screenshot("account_fresh_en.png") + LoginByEmail() +
                 // Keep the device on the fresh account.
                 Answer("Template2", "Button_Cancel") +
                 "wait-until-log \"[Account] Showing\" 10\n");
    const auto logins = DeviceLogins(log);
    ASSERT_EQ(logins.size(), 2u) << log;
    EXPECT_EQ(logins[0], registered.playFabId);
    EXPECT_NE(logins[1], registered.playFabId);
    EXPECT_EQ(LastShown(log), registered);

    // The device stayed with the fresh account.
    const std::string again = Play("a", OpenAccountScreen(NamePrompt::None));
    EXPECT_EQ(DeviceLogins(again), std::vector<std::string>{logins[1]});
}

}  // namespace
