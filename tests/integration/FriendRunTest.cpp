// The friend cycle as two players have it: checkers-server on a loopback port and two headless
// games driven by scripts through the friend screens, the agreed friend match played to its end
// by the computer on both sides.
#include <fstream>
#include <regex>

#include "ProgramRun.h"
#include "TestClient.h"

namespace {

namespace fs = std::filesystem;
using integration::Process;

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to), at += to.size();
    return text;
}

class FriendRunTest : public integration::ProgramRunTest {
  protected:
    void SetUp() override {
        server_ =
            std::make_unique<integration::ServerProcess>(dir_ / "server.db", dir_ / "server.log");
        ASSERT_FALSE(server_->Url().empty());
        const std::string url = server_->Url();
        api_ = std::make_unique<servertest::TestClient>(
            static_cast<unsigned short>(std::stoi(url.substr(url.rfind(':') + 1))));
    }

    // A first run of the game in its own folder makes its account; the account then gets
    // its display name through the API (the game has no name dialog of its own yet).
    std::string MakePlayer(const std::string& folder, const std::string& name) {
        Process login(
            CHECKERS_BINARY,
            {"--headless", "--server", server_->Url(), "--data-dir", (dir_ / folder).string()},
            dir_ / (folder + "-login.log"));
        EXPECT_EQ(login.Wait(std::chrono::seconds(20)), 0);
        std::smatch m;
        const std::string log = login.Log();
        if (!std::regex_search(log, m, std::regex(R"(PlayFabID: (\S+))")))
            return {};
        std::ifstream file(dir_ / folder / "device_id");
        std::string device;
        std::getline(file, device);
        auto reply = api_->Post("/Client/LoginWithAndroidDeviceID", {{"AndroidDeviceId", device}});
        const std::string ticket = reply.Json()["data"].value("SessionTicket", "");
        api_->Post("/Client/UpdateUserTitleDisplayName", {{"DisplayName", name}}, ticket);
        return m[1];
    }

    // The game of that folder with the script of the friend screens; the computer plays the
    // friend match the screens start.
    // `end` is the script's last step, `answer` B's button in the invitation dialog.
    std::unique_ptr<Process> StartPlayer(const std::string& folder, const char* scriptFile,
                                         const std::string& lang, const std::string& end,
                                         const std::string& answer = "Button_Accept",
                                         int games = 1) {
        std::ifstream in(scriptFile);
        std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        script = Replace(Replace(script, "${END}", end), "${ANSWER}", answer);
        script = Replace(Replace(script, "${SHOTS}", SCREENSHOT_DIR), "${LANG}", lang);
        const fs::path path = Write(folder + ".txt", script);
        return std::make_unique<Process>(CHECKERS_BINARY,
                                         std::vector<std::string>{"--headless",
                                                                  "--autoplay",
                                                                  "--games",
                                                                  std::to_string(games),
                                                                  "--online",
                                                                  "--friend-match",
                                                                  "invited",
                                                                  "--server",
                                                                  server_->Url(),
                                                                  "--data-dir",
                                                                  (dir_ / folder).string(),
                                                                  "--rules",
                                                                  "brazilian",
                                                                  "--seed",
                                                                  "1",
                                                                  "--time-scale",
                                                                  "5",
                                                                  "--lang",
                                                                  lang,
                                                                  "--script",
                                                                  path.string(),
                                                                  "--leave-after",
                                                                  folder == "b" ? "2" : "99"},
                                         dir_ / (folder + ".log"));
    }

    std::unique_ptr<integration::ServerProcess> server_;
    std::unique_ptr<servertest::TestClient> api_;
};

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A finds B by name, B accepts, both see each other online, A invites, B accepts, and the
// friend match "A:B" is played to its end; A's rematch from the result screen is the second.
TEST_F(FriendRunTest, FriendsFindEachOtherPlayTheirMatchAndARematch) {
    fs::create_directories(SCREENSHOT_DIR);
    const std::string a = MakePlayer("a", "Ana");
    const std::string b = MakePlayer("b", "Bea");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    const std::string prepared = "wait-until-log Prepare Game 120\n";
    auto playerA = StartPlayer("a", FRIEND_CYCLE_A_SCRIPT, "EN",
                               prepared +
                                   "wait-until-log State changed: Game -> Result 600\n"
                                   "wait 0.6\ntap object Canvas/Button_Rematch\n" +
                                   prepared,
                               "", 2);
    auto playerB = StartPlayer("b", FRIEND_CYCLE_B_SCRIPT, "EN",
                               prepared +
                                   "wait-until-log FriendService: Request received 600\n"
                                   "wait 1\ntap object PopupLayer/MatchInvite/Card/"
                                   "Button_Accept\n" +
                                   prepared,
                               "Button_Accept", 2);
    EXPECT_EQ(playerA->Wait(std::chrono::seconds(50)), 0) << playerA->Log();
    EXPECT_EQ(playerB->Wait(std::chrono::seconds(10)), 0) << playerB->Log();
    const std::string logA = playerA->Log(), logB = playerB->Log();
    EXPECT_EQ(Count(logB, "FriendService: Request received"), 3);  // request, invitation, rematch
    EXPECT_EQ(Count(logA, "FriendService: Request accepted"), 3);
    for (const char* n : {"1", "2"}) {
        const std::string match =
            std::string("match ") + n + " rules=brazilian mode=online opponent=";
        EXPECT_NE(logA.find(match + b + " outcome=win"), std::string::npos) << logA;
        EXPECT_NE(logB.find(match + a + " outcome=loss"), std::string::npos) << logB;
    }
}

// B declines the invitation: A's waiting ends with the notice, no match is prepared. The
// screens are in German this time.
TEST_F(FriendRunTest, ADeclinedInvitationEndsOnBothSides) {
    fs::create_directories(SCREENSHOT_DIR);
    ASSERT_FALSE(MakePlayer("a", "Ana").empty());
    ASSERT_FALSE(MakePlayer("b", "Bea").empty());
    auto playerA = StartPlayer("a", FRIEND_CYCLE_A_SCRIPT, "DE",
                               "wait-until-log FriendService: Request declined 120\n"
                               "wait 0.5\nscreenshot " SCREENSHOT_DIR
                               "/friends_declined_DE.png\n"
                               "quit");
    auto playerB = StartPlayer("b", FRIEND_CYCLE_B_SCRIPT, "DE", "wait 2\nquit", "Button_Decline");
    EXPECT_EQ(playerA->Wait(std::chrono::seconds(45)), 0) << playerA->Log();
    EXPECT_EQ(playerB->Wait(std::chrono::seconds(10)), 0) << playerB->Log();
    const std::string logA = playerA->Log(), logB = playerB->Log();
    EXPECT_EQ(logA.find("Prepare Game"), std::string::npos);
    EXPECT_EQ(logB.find("Prepare Game"), std::string::npos);
    EXPECT_EQ(logB.find("match 1"), std::string::npos);
}

}  // namespace
