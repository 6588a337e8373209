// Match history and profiles as players have them: checkers-server on a loopback port, two
// headless games that play an online match against each other, then each opens its own
// profile, its match history and the opponent's profile from the history's row.
#include <cstdlib>
#include <optional>
#include <regex>

#include "KeepScreenshot.h"
#include "ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using integration::Count;
using integration::Process;

class HistoryRunTest : public integration::ProgramRunTest {
  protected:
    std::unique_ptr<Process> Game(const std::string& name, std::vector<std::string> args) {
        return std::make_unique<Process>(CHECKERS_BINARY, std::move(args), dir_ / (name + ".log"));
    }
    // The script's start: the menu, its name prompt closed, the own profile open.
    static constexpr const char* kToProfile =
        "wait-until-log \"State changed: LoadingScreen -> MainMenu\" 10\n"
        // A player without a name is asked for one on the menu.
        "wait-until-log \"Popup shown: FirstPopup\" 5\n"
        "key Escape\n"
        "wait 0.6\n"
        "tap object Canvas/TopBar/Button_Profile\n"
        "wait-until-log \"Scene loaded: PlayerProfile\" 5\n";
    // Opens the own profile, the history and the last opponent's profile, with a picture of
    // each.
    std::unique_ptr<Process> Browse(const std::string& name, const std::string& url,
                                    const std::string& lang) {
        const std::string shot = "screenshot " + (dir_ / name).string();
        const fs::path script = Write(
            name + "_browse.txt", std::string(kToProfile) + "wait 1.5\n" + shot + "_profile.png\n" +
                                      "tap object Canvas/Button_History\n"
                                      "wait-until-log \"Scene loaded: MatchHistory\" 5\n"
                                      "wait 1.5\n" +
                                      shot + "_history.png\n" +
                                      "tap object Canvas/Container/Row0/Button_Profile\n"
                                      "wait-until-log \"Scene loaded: PlayerProfile\" 5\n"
                                      "wait 1.5\n" +
                                      shot + "_opponent.png\n" + "quit\n");
        return Scripted(name, "_browse", url, lang, script);
    }
    // The player's game in the language, run by the script.
    std::unique_ptr<Process> Scripted(const std::string& name, const std::string& run,
                                      const std::string& url, const std::string& lang,
                                      const fs::path& script) {
        return Game(name + run,
                    {"--headless", "--server", url, "--data-dir", (dir_ / name).string(), "--lang",
                     lang, "--script", script.string()});
    }
    // Opens the last match's game from the history: its panel, a copy to the clipboard, a
    // saved file in `documents`, then the replay at its last move.
    std::unique_ptr<Process> OpenGame(const std::string& name, const std::string& url,
                                      const std::string& lang, const fs::path& documents) {
        const std::string shot = "screenshot " + (dir_ / name).string();
        const fs::path script = Write(
            name + "_game.txt", std::string(kToProfile) +
                                    "tap object Canvas/Button_History\n"
                                    "wait-until-log \"Scene loaded: MatchHistory\" 5\n"
                                    "wait 1.5\n"
                                    "tap object Canvas/Container/Row0/Button_Game\n"
                                    "wait 0.5\n" +
                                    shot + "_record.png\n" +
                                    "tap object Canvas/RecordPanel/Button_Copy\n"
                                    "wait-until-log \"Copied to the clipboard: [Event \" 5\n"
                                    "tap object Canvas/RecordPanel/Button_Save\n"
                                    "wait-until-log \"Match record saved: \" 5\n"
                                    "wait 0.5\n" +
                                    shot + "_saved.png\n" +
                                    // The notices of the copy and of the file, newest on top.
                                    "tap object Canvas/Panel_PopUp_Message/Container_PopUpPanel/"
                                    "Container_Buttons/Button_Back\n"
                                    "wait 0.5\n"
                                    "tap object Canvas/Panel_PopUp_Message/Container_PopUpPanel/"
                                    "Container_Buttons/Button_Back\n"
                                    "wait 0.5\n"
                                    "tap object Canvas/RecordPanel/Button_Replay\n"
                                    "wait-until-log \"Scene loaded: Replay\" 5\n"
                                    "key End\n"
                                    "wait 1\n" +
                                    shot + "_replay.png\n" + "quit\n");
        setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
        auto game = Scripted(name, "_game", url, lang, script);
        unsetenv("XDG_DOCUMENTS_DIR");
        return game;
    }
    void Keep(const std::string& png) { integration::KeepScreenshot(dir_, png); }
};

// The one file of a folder.
std::optional<fs::path> OnlyFile(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        files.push_back(entry.path());
    return files.size() == 1 ? std::optional(files[0]) : std::nullopt;
}

TEST_F(HistoryRunTest, BothPlayersFindTheirMatchInTheHistoryAndOpenEachOthersProfile) {
    integration::ServerProcess server(dir_ / "server.db", dir_ / "server.log");
    ASSERT_FALSE(server.Url().empty());
    std::vector<std::unique_ptr<Process>> games;
    for (const char* name : {"history_en", "history_de"}) {
        std::vector<std::string> args = integration::OnlineMatchArgs(server.Url(), dir_ / name);
        args.insert(args.end(), {"--time-scale", "10"});
        games.push_back(Game(name, args));
    }
    for (auto& game : games) {
        ASSERT_EQ(game->Wait(std::chrono::seconds(40)), 0) << game->Log();
        EXPECT_EQ(Count(game->Log(), "Match submitted: "), 1) << game->Log();
    }
    auto en = Browse("history_en", server.Url(), "EN");
    auto de = Browse("history_de", server.Url(), "DE");
    for (Process* game : {en.get(), de.get()}) {
        ASSERT_EQ(game->Wait(std::chrono::seconds(15)), 0) << game->Log();
        const std::string log = game->Log();
        EXPECT_EQ(Count(log, "Match History loaded: 1"), 1) << log;
        EXPECT_EQ(Count(log, "Scene loaded: PlayerProfile"), 2) << log;
        EXPECT_EQ(Count(log, "Entry without script"), 0) << log;
        EXPECT_EQ(Count(log, "Permission denied"), 0) << log;
    }
    for (const char* name : {"history_en", "history_de"})
        for (const char* screen : {"_profile.png", "_history.png", "_opponent.png"})
            Keep(std::string(name) + screen);

    // The match's record is kept beside the history: copied, saved where the player finds it,
    // replayed.
    for (const auto& [name, lang] :
         {std::pair("history_en", "EN"), std::pair("history_de", "DE")}) {
        const fs::path documents = dir_ / (std::string(name) + "_documents");
        auto game = OpenGame(name, server.Url(), lang, documents);
        ASSERT_EQ(game->Wait(std::chrono::seconds(15)), 0) << game->Log();
        const auto saved = OnlyFile(documents / "checkers-games");
        const auto kept = OnlyFile(dir_ / name / "records");
        ASSERT_TRUE(saved && kept) << game->Log();
        EXPECT_EQ(integration::ReadFile(*saved), integration::ReadFile(*kept));
        EXPECT_EQ(fs::status(documents / "checkers-games").permissions() & fs::perms::all,
                  fs::perms::owner_all);
        EXPECT_EQ(fs::status(*saved).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(saved->filename().string().find_first_not_of(
                      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_."),
                  std::string::npos);
        EXPECT_EQ(Count(game->Log(), "[Replay] Game 1 of 1"), 1) << game->Log();
        for (const char* screen : {"_record.png", "_saved.png", "_replay.png"})
            Keep(std::string(name) + screen);
    }
}

}  // namespace
