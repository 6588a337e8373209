// Analytics against the real checkers-server: a player agrees to the consent dialog and plays a
// match while the server is down; once it is up the events arrive, once, as the operator's
// summary shows.
#include <regex>

#include "KeepScreenshot.h"
#include "ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using integration::Count;
using integration::ReadFile;
using integration::RunResult;

// Opens the consent dialog from the settings panel, takes pictures and answers it.
constexpr const char* kConsentScript =
    R"(wait-until-log "State changed: LoadingScreen -> MainMenu" 10
wait 1.5
tap object Canvas/BottomBar/Button_Settings
wait 0.5
screenshot settings_${LANG}.png
tap object Canvas/SettingsPanel/Button_Consent
wait-until-log "Popup shown: ConsentDialog" 5
wait 0.5
screenshot consent_${LANG}.png
tap object PopupLayer/ConsentDialog/Container_PopUpPanel/Container_Buttons/${ANSWER}
wait-until-log "Consent done - True" 5
quit
)";

// The kept events go as soon as the login is there.
constexpr const char* kSendScript = R"(wait-until-log "[Analytics] Sent" 20
wait 1
quit
)";

// A later session: past the interval between sends, whatever it has to send.
constexpr const char* kAgainScript = R"(wait-until-log "Successfully loggedin into PlayFab" 20
wait 40
quit
)";

class AnalyticsRunTest : public integration::ProgramRunTest {
  protected:
    fs::path Script(const std::string& name, std::string text,
                    const std::vector<std::pair<std::string, std::string>>& values) {
        for (const auto& [key, value] : values)
            for (std::size_t at; (at = text.find("${" + key + "}")) != std::string::npos;)
                text.replace(at, key.size() + 3, value);
        return Write(name, text);
    }
    // The operator's summary of today's events.
    RunResult Summary() {
        const fs::path log = dir_ / "summary.txt";
        const std::string command = "'" CHECKERS_SERVER_BINARY "' analytics --db '" +
                                    (dir_ / "server.db").string() + "' >'" + log.string() +
                                    "' 2>&1";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(log)};
    }
};

TEST_F(AnalyticsRunTest, AnOfflineMatchsEventsArriveOnceWhenTheServerIsBack) {
    // A port that the server will use again: down while the match is played.
    std::string url;
    {
        integration::ServerProcess first(dir_ / "server.db", dir_ / "server-first.log");
        url = first.Url();
    }
    ASSERT_FALSE(url.empty());
    Script("consent.txt", kConsentScript, {{"LANG", "en"}, {"ANSWER", "Button_Agree"}});
    RunResult consent =
        Checkers("--headless --lang en --data-dir data --script consent.txt --server " + url);
    ASSERT_EQ(consent.exitCode, 0) << consent.output;
    EXPECT_EQ(Count(consent.output, "SKIPPING"), 1) << consent.output;

    RunResult match = Checkers(
        "--headless --autoplay --games 1 --difficulty 1 --rules english --seed 1 --data-dir data "
        "--server " +
            url,
        "match.txt");
    ASSERT_EQ(match.exitCode, 0) << match.output;
    const std::string kept = ReadFile(dir_ / "data" / "analytics.jsonl");
    EXPECT_EQ(Count(kept, "\"game_finished_1_Singleplayer_en\""), 1) << kept;
    EXPECT_EQ(Count(kept, "\"game_start_1_Singleplayer_en\""), 1) << kept;

    const std::string port = url.substr(url.rfind(':') + 1);
    integration::Process server(
        CHECKERS_SERVER_BINARY,
        {"--listen", "127.0.0.1:" + port, "--db", (dir_ / "server.db").string()},
        dir_ / "server.log");
    ASSERT_FALSE(server.WaitForLog(std::regex(R"((Listening on))")).empty()) << server.Log();
    Write("send.txt", kSendScript);
    Write("again.txt", kAgainScript);
    for (const char* script : {"send.txt", "again.txt"}) {
        RunResult online = Checkers(
            "--headless --data-dir data --script " + std::string(script) + " --server " + url,
            std::string("out-") + script);
        ASSERT_EQ(online.exitCode, 0) << online.output;
        // Online every SDK starts; the stored answer is not asked again.
        for (const char* line : {"Load AATKit", "[SDK Manager] GooglePlay sign in: True",
                                 "[SDK Manager: AAKIT] Consent done - False"})
            EXPECT_EQ(Count(online.output, line), 1) << line << "\n" << online.output;
        EXPECT_EQ(Count(online.output, "Popup shown: ConsentDialog"), 0);
    }
    RunResult summary = Summary();
    ASSERT_EQ(summary.exitCode, 0) << summary.output;
    EXPECT_EQ(Count(summary.output, "game_finished_1_Singleplayer_en 1\n"), 1) << summary.output;
    EXPECT_EQ(Count(summary.output, "game_start_1_Singleplayer_en 1\n"), 1) << summary.output;
    EXPECT_EQ(Count(summary.output, "total "), 1) << summary.output;
    integration::KeepScreenshot(dir_, "settings_en.png");
    integration::KeepScreenshot(dir_, "consent_en.png");
}

TEST_F(AnalyticsRunTest, APlayerWhoDeclinesKeepsNothingForTheServer) {
    Script("consent.txt", kConsentScript, {{"LANG", "de"}, {"ANSWER", "Button_Decline"}});
    // Offline: nothing could be sent anyway, but nothing is even kept.
    const std::string offline = " --server http://127.0.0.1:1";
    RunResult consent =
        Checkers("--headless --lang de --data-dir data --script consent.txt" + offline);
    EXPECT_NE(consent.output.find("Consent done - True"), std::string::npos) << consent.output;
    integration::KeepScreenshot(dir_, "consent_de.png");
    integration::KeepScreenshot(dir_, "settings_de.png");
    RunResult match = Checkers(
        "--headless --autoplay --games 1 --difficulty 1 --seed 1 --data-dir data" + offline,
        "match.txt");
    ASSERT_EQ(match.exitCode, 0) << match.output;
    EXPECT_NE(match.output.find("[SDK Manager] logged: game_finished"), std::string::npos);
    EXPECT_EQ(ReadFile(dir_ / "data" / "analytics.jsonl"), "");
}

TEST_F(AnalyticsRunTest, TheStartUpAsksOnceWhenSomebodyCanAnswer) {
    Write("ask.txt", R"(wait-until-log "Popup shown: ConsentDialog" 10
tap object PopupLayer/ConsentDialog/Container_PopUpPanel/Container_Buttons/Button_Agree
wait-until-log "Consent done - True" 5
quit
)");
    RunResult first = Checkers("--headless --ask-consent --data-dir data --script ask.txt");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(Count(first.output, "[SDK Manager: AAKIT] Show required consent dialog"), 1);
    Write("again.txt", R"(wait-until-log "Consent done - False" 10
quit
)");
    RunResult again =
        Checkers("--headless --ask-consent --data-dir data --script again.txt", "again.txt");
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(Count(again.output, "Popup shown: ConsentDialog"), 0) << again.output;
    // Without --ask-consent a headless run never asks: nobody is there to answer.
    RunResult quiet = Checkers("--headless --data-dir fresh --script again.txt", "quiet.txt");
    EXPECT_NE(quiet.exitCode, 0);
    EXPECT_EQ(Count(quiet.output, "Popup shown: ConsentDialog"), 0) << quiet.output;
}

}  // namespace
