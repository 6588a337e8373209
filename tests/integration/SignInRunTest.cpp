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

    // One headless game on data directory `machine` that taps Google in the settings and waits
    // for `until` in its log; its whole log.
    std::string SignIn(const std::string& machine, const std::string& until,
                       const std::string& language) {
        const std::string shot =
            (fs::path(SCREENSHOT_DIR) / ("signin_" + machine + "_" + language + ".png")).string();
        const fs::path script =
            Write(machine + ".txt",
                  "wait-until-log \"-> MainMenu\" 20\nwait 1\n"
                  "tap object Canvas/BottomBar/Button_Settings\nwait 0.5\nscreenshot " +
                      shot +
                      "\ntap object Canvas/SettingsPanel/Button_Google\n"
                      "wait-until-log \"" +
                      until + "\" 15\nwait 0.5\nquit\n");
        Process game(
            CHECKERS_BINARY,
            {"--headless", "--server", server_.Url(), "--data-dir", (dir_ / machine).string(),
             "--script", script.string(), "--lang", language, "--dev-sign-in", "alice"},
            dir_ / (machine + ".log"));
        EXPECT_EQ(game.Wait(std::chrono::seconds(40)), 0) << game.Log();
        EXPECT_TRUE(fs::exists(shot)) << shot;
        return game.Log();
    }

    integration::ServerProcess server_;
};

TEST_F(SignInRunTest, TheFirstGameLinksTheIdentityAndTheSecondFindsItClaimed) {
    ASSERT_FALSE(server_.Url().empty()) << server_.Log();
    const std::string first = SignIn("a", "Service was successful linked to account", "EN");
    EXPECT_NE(first.find("third party service has no associated account -> auto link"),
              std::string::npos)
        << first;
    // The second machine: the identity is the first one's account. Until the account screen's
    // popups are there every question is answered no: it keeps its account, the link is refused
    // and declined, and nothing changes.
    const std::string second = SignIn("b", "link cancel", "DE");
    EXPECT_NE(second.find("Third party service already linked to other account"), std::string::npos)
        << second;
    EXPECT_EQ(second.find("Bind successful"), std::string::npos) << second;
    const std::string log = server_.Log();
    EXPECT_EQ(log.find("token refused"), std::string::npos) << log;
}

}  // namespace
