/*
 * Runs the game headless and judges it from outside: by its exit code, by the text it prints and
 * by the files it leaves behind. A test writes a script into the test folder or names a ready one,
 * hands it to Checkers with a data folder, then looks for log lines, often in a fixed order, and
 * for screenshots with enough colours to be a drawn screen. Data folders carry saved games and
 * preferences from run to run, so the loops over languages and rule sets use separate ones. The
 * saved-game tests go the other way and place a save there before the game starts. Scripts with
 * fixed squares depend on the computer's replies, which is why many runs pin the seed.
 */
#include "ProgramRun.h"

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ImageSample.h"
#include "records/Record.h"
#include "records/Replay.h"
#include "session/SaveGameFile.h"

namespace {

namespace fs = std::filesystem;
using engine::test::DistinctColours;
using integration::Count;
using integration::RunResult;

// Holds the steps shared by the tests that take the same pictures in several languages.
// RunFromSavedGame prepares the data folder, runs the game and hands its pictures to KeepShots;
// tests with a run of their own call KeepShots directly.
class HeadlessRunTest : public integration::ProgramRunTest {
  protected:
    // Runs a script in both languages from a saved game placed in the data folder first, and
    // checks that its screenshots are written and show a screen.
    void RunFromSavedGame(const session::SaveStore& save, const char* script,
                          std::initializer_list<const char*> shots) {
        for (const char* lang : {"EN", "DE"}) {
            const std::string data = std::string("data-") + lang;
            fs::create_directories(dir_ / data);
            // The save must be in place under SAVE_GAME_FILE before the game starts. A second call
            // in the same test uses data-EN and data-DE again, so writing the save here also puts
            // the new position where the previous run left its files.
            ASSERT_TRUE(session::WriteSaveGame(dir_ / data / session::SAVE_GAME_FILE, save));
            RunResult r = Checkers("--headless --data-dir " + data + " --lang " + lang +
                                   " --script '" + script + "'");
            // An ASSERT returns from this helper only. After a failure in English the German pass
            // is skipped, but the calling test goes on with its next statement.
            ASSERT_EQ(r.exitCode, 0) << lang << "\n" << r.output;
            EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
            KeepShots(dir_ / lang, shots, lang);
        }
    }
    // Checks that each picture is written and shows a screen, and moves it into the folder.
    void KeepShots(const fs::path& folder, std::initializer_list<const char*> shots,
                   const std::string& lang) {
        fs::create_directories(folder);
        for (const char* shot : shots) {
            int w = 0, h = 0;
            // DistinctColours fills w and h as well as returning the count; the size is not
            // checked here. More than 20 colours are asked for, so a blank picture with its single
            // colour fails.
            EXPECT_GT(DistinctColours(dir_ / shot, w, h), 20u) << lang << " " << shot;
            // Moved, not copied: the next language writes the same file names into dir_, and a
            // picture left there could make a run pass that took none. A rename needs both paths
            // on one file system and throws otherwise.
            fs::rename(dir_ / shot, folder / shot);
        }
    }
};

// Covers both ways to get a picture, the script's screenshot step and the --screenshot option. The
// number that ends a wait-until-log step is its time limit in seconds.
TEST_F(HeadlessRunTest, ScriptTapsAButtonAndTakesAScreenshot) {
    Write("ok.txt",
          "wait-until-log \"State changed: LoadingScreen -> MainMenu\" 5\n"
          "wait 0.6\n"
          "screenshot shots/menu.png\n"
          "tap object Canvas/Button_NewGame\n"
          "wait-until-log \"State changed: MainMenu -> Game\" 5\n"
          "wait 0.6\n"
          "quit\n");
    RunResult ok = Checkers("--headless --data-dir data --script ok.txt --screenshot end.png");
    ASSERT_EQ(ok.exitCode, 0) << ok.output;
    int w = 0, h = 0;
    EXPECT_GT(DistinctColours(dir_ / "shots/menu.png", w, h), 20u);
    // The size has to be checked here, because the next DistinctColours call overwrites w and h
    // with those of end.png.
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    EXPECT_GT(DistinctColours(dir_ / "end.png", w, h), 20u);
    // The log file in the data directory has the same lines.
    std::stringstream log;
    // The temporary file stream lives until the end of this statement, long enough for its buffer
    // to be copied. If the file is missing nothing is copied, the text stays empty and the search
    // below fails.
    log << std::ifstream(dir_ / "data/checkers.log").rdbuf();
    EXPECT_NE(log.str().find("[Script] tap object Canvas/Button_NewGame"), std::string::npos);
}

// Follows the scenes through a whole round, with two visits to the game: one that ends in the
// result and one that is left for the menu.
TEST_F(HeadlessRunTest, WalksLoadingScreenMenuGameResultAndBackToTheMenu) {
    RunResult walk =
        Checkers(std::string("--headless --data-dir data --script '") + SCENE_WALK_SCRIPT + "'");
    ASSERT_EQ(walk.exitCode, 0) << walk.output;
    std::size_t at = 0;
    for (const char* line :
         {"State changed: None -> LoadingScreen", "State changed: LoadingScreen -> MainMenu",
          "State changed: MainMenu -> Game", "State changed: Game -> Result",
          "State changed: Result -> MainMenu", "State changed: MainMenu -> Game",
          "State changed: Game -> MainMenu"}) {
        // Searching on from the last hit is what proves the order. "MainMenu -> Game" stands in
        // the list twice, and the second one counts only if it is logged after "Result ->
        // MainMenu", so the first visit cannot stand in for it.
        at = walk.output.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing in order: " << line << "\n" << walk.output;
        ++at;
    }
    EXPECT_EQ(walk.output.find("ERROR"), std::string::npos) << walk.output;
    // A blank frame has one colour; a screen with its texts and buttons has many.
    int w = 0, h = 0;
    for (const char* shot : {"menu.png", "game.png", "result.png"})
        EXPECT_GT(DistinctColours(dir_ / shot, w, h), 8u) << shot;
}

TEST_F(HeadlessRunTest, ScreenshotsOfEveryScreenInEnglishAndGerman) {
    for (const char* lang : {"EN", "DE"}) {
        RunResult run = Checkers(std::string("--headless --data-dir data-") + lang + " --lang " +
                                 lang + " --script '" + SCREENS_SCRIPT + "'");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
        // Checked apart from ERROR, so that a missing screen part fails the test even if its log
        // line does not carry that word.
        EXPECT_EQ(run.output.find("[Screen] Missing"), std::string::npos) << run.output;
        KeepShots(dir_ / lang,
                  {"menu.png", "settings.png", "online.png", "rules.png", "rules_english.png",
                   "about.png", "game.png", "game_highlights.png", "result.png"},
                  lang);
    }
}

// A token on a square named like "C3".
rules::TokenData On(const char* square, rules::Players owner,
                    rules::Promotions rank = rules::Promotions::Normal) {
    // The letter gives the first coordinate and the digit the second, both counted from 1: "C3"
    // becomes 3, 3 and "H8" becomes 8, 8. The letter must be a capital from A to H and the digit 1
    // to 8; nothing here checks it.
    return {square[0] - 'A' + 1, square[1] - '0', owner, rank, rules::Specials::None};
}

// Needs positions that would take long to reach by play, so both are built by hand and loaded as
// saved games.
TEST_F(HeadlessRunTest, ScreenshotsOfAMultipleCaptureAndOfTheDrawOffer) {
    using rules::Players;
    session::SaveStore capture;
    capture.ActivePlayer = Players::Player2;
    capture.Color = settings::ColorSelectionTypes::Black;
    capture.Difficulty = 1;
    // Player2, the local player, has a double capture from C3: over D4 to E5, then over D6 to C7.
    // E5 and C7 must stay empty for it, and the tokens on A1, G7 and H8 take no part.
    capture.TokenList = {On("A1", Players::Player2), On("C3", Players::Player2),
                         On("D4", Players::Player1), On("D6", Players::Player1),
                         On("H8", Players::Player1), On("G7", Players::Player1)};
    RunFromSavedGame(capture, CAPTURE_SCRIPT, {"capture_selected.png", "capture_multi.png"});

    // The hardest computer: it never steps next to the local king to be taken.
    session::SaveStore draw = capture;
    // The copy keeps the colour black, so Player1 is still the computer and now moves first. The
    // token list is replaced as a whole, which leaves one king on either side.
    draw.ActivePlayer = Players::Player1;
    draw.Difficulty = 3;
    draw.TokenList = {On("A3", Players::Player2, rules::Promotions::King),
                      On("F8", Players::Player1, rules::Promotions::King)};
    RunFromSavedGame(draw, DRAW_SCRIPT, {"draw_offer.png"});
}

// Exit code 2 marks a start that was refused, apart from the 1 of a script that fails while it
// runs. An unknown command in a script file counts as the former: "fly" in bad.txt gives 2, with
// its line number.
TEST_F(HeadlessRunTest, BadCommandLinesAreRefusedWithExitCodeTwo) {
    Write("bad.txt", "wait 1\nfly away\n");
    // The message is only a part of the expected output. Some cases differ in one point: "A:B" is
    // well formed and fails for want of --online, while "AB" has no colon, "A:B:C" has one too
    // many and "../x:y" has one colon but path characters in an id.
    struct Case {
        std::string args, message;
    } cases[] = {
        {"--headless --frobnicate", "unknown option \"--frobnicate\""},
        {"--headless --log-level chatty", "--log-level must be info, warning or error"},
        {"--headless --data-dir", "--data-dir needs a value"},
        {"--headless --script missing.txt", "cannot read script"},
        {"--headless --script bad.txt", "line 2: unknown command \"fly\""},
        {"--headless --autoplay --rules dutch", "--rules must be brazilian or english"},
        {"--headless --autoplay --difficulty 4", "--difficulty must be 1, 2 or 3"},
        {"--headless --autoplay --games 0", "--games must be a whole number from 1"},
        {"--headless --autoplay --seed -1", "--seed must be a whole number"},
        {"--headless --autoplay=yes", "--autoplay takes no value"},
        {"--headless --server ftp://127.0.0.1:1", "--server takes http://HOST:PORT"},
        {"--headless --server", "--server needs a value"},
        {"--headless --script .", "--script takes a file, not the folder"},
        {"--headless --screenshot nowhere/deep/end.png",
         "--screenshot: the folder \"nowhere/deep\" does not exist"},
        {"--headless --screenshot .", "--screenshot takes a file, not the folder"},
        {"--headless --online", "need --autoplay --online"},
        {"--headless --autoplay --friend-match A:B", "need --autoplay --online"},
        {"--headless --autoplay --online --friend-match AB", "two PlayFab ids joined by"},
        {"--headless --autoplay --online --friend-match A:B:C", "two PlayFab ids joined by"},
        {"--headless --autoplay --online --friend-match ../x:y", "two PlayFab ids joined by"},
        {"--headless --autoplay --online --time-scale 0", "--time-scale must be a number above 0"},
        {"--headless --autoplay --online --time-scale fast", "--time-scale must be a number"},
        {"--headless --autoplay --online --stop-after 0", "--stop-after must be a whole number"},
        {"--headless --autoplay --online --leave-after x", "--leave-after must be a whole number"},
        {"--headless --autoplay --online --cancel-search-after -3",
         "--cancel-search-after must be a number of seconds"},
    };
    for (auto& c : cases) {
        RunResult r = Checkers(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    // The refused --screenshot path must leave no trace: the option does not create the missing
    // folder.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "nowhere"));
}

// The match lines of an autoplay run, in order.
std::vector<std::string> MatchLines(const std::string& output) {
    // The literals join into one pattern, which fits a line such as "match 1 rules=english
    // difficulty=2 winner=Draw turns=57 seconds=80". Online matches log mode and opponent instead
    // of difficulty and are not found by it.
    static const std::regex line(
        R"(match \d+ rules=(brazilian|english) difficulty=[123] winner=(Player1|Player2|Draw) )"
        R"(turns=\d+ seconds=\d+)");
    std::vector<std::string> found;
    // The default-made iterator marks the end. The iterators point into output, while str()
    // copies, so the result may outlive it. Text before "match" on the log line is dropped.
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
        found.push_back(it->str());
    return found;
}

TEST_F(HeadlessRunTest, AutoplayPlaysAWholeMatchPerRuleSetRepeatably) {
    for (const std::string rules : {"english", "brazilian"}) {
        const std::string args = "--headless --autoplay --games 1 --rules " + rules +
                                 " --seed 1 --data-dir data-" + rules;
        RunResult first = Checkers(args);
        ASSERT_EQ(first.exitCode, 0) << first.output;
        const auto lines = MatchLines(first.output);
        ASSERT_EQ(lines.size(), 1u) << first.output;
        // rfind with position 0 is a test for the start of the line. No --difficulty is given, so
        // this also pins the default of 2.
        EXPECT_EQ(lines[0].rfind("match 1 rules=" + rules + " difficulty=2 ", 0), 0u) << lines[0];
        EXPECT_EQ(first.output.find("DESYNC"), std::string::npos);
        // The same seed plays the same match.
        fs::remove_all(dir_ / ("data-" + rules));
        // The data folder was removed just before, so this run starts as bare as the first and
        // only the arguments decide the match. The comparison below takes the whole line: winner,
        // turns and seconds must all repeat.
        RunResult again = Checkers(args);
        ASSERT_EQ(again.exitCode, 0) << again.output;
        EXPECT_EQ(MatchLines(again.output), lines);
    }
}

// Without --rules the matches take turns, Brazilian first and then English. The script has no quit
// step; the run ends by itself after the second match.
TEST_F(HeadlessRunTest, AutoplayAlternatesRuleSetsAndTakesScreenshotsFromAScript) {
    Write("shots.txt",
          "wait-until-log \"(Player1) Action\" 30\n"
          "wait 0.3\n"
          "screenshot playing.png\n");
    RunResult r = Checkers(
        "--headless --autoplay --games 2 --difficulty 1 --seed 5 --data-dir data --script "
        "shots.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto lines = MatchLines(r.output);
    ASSERT_EQ(lines.size(), 2u) << r.output;
    EXPECT_NE(lines[0].find("rules=brazilian difficulty=1"), std::string::npos);
    EXPECT_NE(lines[1].find("rules=english difficulty=1"), std::string::npos);
    int w = 0, h = 0;
    EXPECT_GT(DistinctColours(dir_ / "playing.png", w, h), 20u);
}

TEST_F(HeadlessRunTest, ScriptPlaysAMoveByTapsAgainstTheComputer) {
    // Brazilian rules and black (the defaults): the computer opens, then the player moves.
    Write("taps.txt",
          "wait-until-log \"State changed: LoadingScreen -> MainMenu\" 5\n"
          "wait 0.6\n"
          "tap object Canvas/Button_NewGame\n"
          "wait-until-log \"(Player1) Action\" 10\n"
          "wait 1\n"
          "tap token C3\n"
          "tap square D4\n"
          "expect-log \"(Player2) Action: C3 -> D4\"\n"
          "wait-until-log \"[GameMode] Game saved.\" 1\n"
          "wait 0.7\n"
          "screenshot moved.png\n"
          "quit\n");
    // The script taps the token first and the target square second. The move must be logged as
    // Player2's and followed by a save within a second, and the save file must still be there
    // after quitting.
    RunResult r = Checkers("--headless --data-dir data --script taps.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(fs::exists(dir_ / "data/gamesave.save"));
    int w = 0, h = 0;
    EXPECT_GT(DistinctColours(dir_ / "moved.png", w, h), 20u);
}

TEST_F(HeadlessRunTest, DragAndDropPlaysAMoveAndEscapeGoesBackInThreeLanguages) {
    for (const char* lang : {"EN", "DE", "PT"}) {
        const std::string data = std::string("data-") + lang;
        RunResult r = Checkers("--headless --data-dir " + data + " --lang " + lang +
                               " --seed 1 --script '" + DRAG_AND_KEYS_SCRIPT + "'");
        ASSERT_EQ(r.exitCode, 0) << lang << "\n" << r.output;
        EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
        // The drop on an unreachable square played nothing; the drop on D4 played the move.
        const std::size_t refused = r.output.find("Dropped Token_B_C3");
        const std::size_t played = r.output.find("(Player2) Action: C3 -> D4");
        ASSERT_NE(refused, std::string::npos) << r.output;
        // The first Player2 action after the refused drop must stand at the same place in the log
        // as the move C3 -> D4. Had the refused drop played something, that action would be found
        // earlier and the positions would differ.
        EXPECT_EQ(r.output.find("(Player2) Action", refused), played) << r.output;
        EXPECT_TRUE(fs::exists(dir_ / data / session::SAVE_GAME_FILE));
        KeepShots(fs::path(SCREENSHOT_DIR) / "drag_and_keys" / lang,
                  {"hover-button.png", "hover-token.png", "dragging.png", "dropped.png",
                   "last-move.png", "rules.png", "menu.png", "invite.png", "contact.png"},
                  lang);
    }
}

TEST_F(HeadlessRunTest, QuittingLikeTheWindowsCloseButtonSavesTheMatchAgainstTheComputer) {
    // The window's close button asks the program to quit, as "quit" does: the match is saved
    // on the way out, with the token just selected.
    Write("close.txt",
          "wait-until-log \"State changed: LoadingScreen -> MainMenu\" 5\n"
          "wait 0.6\n"
          "tap object Canvas/Button_NewGame\n"
          "wait-until-log \"(Player1) Action\" 10\n"
          "wait 1\n"
          "tap token C3\n"
          "wait 0.2\n"
          "quit\n");
    RunResult r = Checkers("--headless --data-dir data --script close.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::size_t quit = r.output.find("[Script] quit");
    ASSERT_NE(quit, std::string::npos) << r.output;
    // Searched from the quit line on, since a save logged earlier in the match would not show that
    // leaving writes one.
    EXPECT_NE(r.output.find("[GameMode] Game saved.", quit), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(dir_ / "data" / session::SAVE_GAME_FILE));
}

TEST_F(HeadlessRunTest, AWholeMatchWonByTapsReachesTheResultAndDeletesTheSavedGame) {
    RunResult r = Checkers(std::string("--headless --data-dir data --seed 1 --script '") +
                           MATCH_BY_TAPS_SCRIPT + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // "nvalid" without its first letter catches both "Invalid" and "invalid".
    for (const char* bad : {"ERROR", "DESYNC", "nvalid"})
        EXPECT_EQ(r.output.find(bad), std::string::npos) << bad << "\n" << r.output;
    EXPECT_NE(r.output.find("load result screen -> winner: Player2Wins"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "data/gamesave.save"));
    int w = 0, h = 0;
    EXPECT_GT(DistinctColours(dir_ / "result.png", w, h), 20u);
    // The match is recorded, and its record plays through to the same end.
    std::vector<fs::path> records;
    // A missing records folder makes the iterator throw, which fails the test as well. Exactly one
    // record is expected for the one match played.
    for (const auto& entry : fs::directory_iterator(dir_ / "data/records"))
        records.push_back(entry.path());
    ASSERT_EQ(records.size(), 1u);
    std::ifstream file(records[0]);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    const auto games = records::ParsePdn(text);
    // ParsePdn returns either the games or something else, so the variant is checked before
    // std::get, which would throw on the wrong kind. The same holds for Replay below.
    ASSERT_TRUE(std::holds_alternative<std::vector<records::PdnGame>>(games)) << text;
    const auto& game = std::get<std::vector<records::PdnGame>>(games).at(0);
    EXPECT_EQ(game.Tag("GameType"), "26");
    EXPECT_EQ(game.Tag("Event"), "Computer");
    const auto replay = records::Replay(game);
    ASSERT_TRUE(std::holds_alternative<records::ReplayGame>(replay)) << text;
    // Two separate paths must agree: replaying the recorded moves has to reach a finished game,
    // and the result token worked out from that end has to equal the one written in the record.
    EXPECT_NE(std::get<records::ReplayGame>(replay).end, rules::GameEnd::Running) << text;
    EXPECT_EQ(game.result, records::ResultToken(rules::RuleSet::Brazilian,
                                                std::get<records::ReplayGame>(replay).end));
}

// After the second take-back the match is left for the menu and loaded again. That G3 -> H4 can
// then be played once more shows that the position after the take-back is the one that was kept.
TEST_F(HeadlessRunTest, TakeBackAndHintAgainstTheComputer) {
    RunResult r = Checkers(std::string("--headless --data-dir data --seed 1 --script '") +
                           TAKE_BACK_SCRIPT + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
    std::size_t at = 0;
    for (const char* line : {"(Player2) Action: G3 -> H4", "[GameMode] Turn taken back",
                             "[GameMode] Game saved.", "(Player2) Action: C3 -> D4",
                             "[GameMode] Turn taken back", "State changed: Game -> MainMenu",
                             "[GameMode] Game loaded.", "(Player2) Action: G3 -> H4"}) {
        // The search may start at the last hit itself, because no two neighbours in this list are
        // alike. Putting the same line twice in a row would need a step past the hit, or one log
        // line would serve for both.
        at = r.output.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing in order: " << line << "\n" << r.output;
    }
    // The second take-back had nothing left to take: two take-backs in all.
    std::size_t count = 0;
    // Counted over the whole output, because the ordered search above would pass over a third
    // take-back without notice.
    for (std::size_t p = r.output.find("Turn taken back"); p != std::string::npos;
         p = r.output.find("Turn taken back", p + 1))
        ++count;
    EXPECT_EQ(count, 2u);
    int w = 0, h = 0;
    EXPECT_GT(DistinctColours(dir_ / "taken-back.png", w, h), 20u);
    EXPECT_GT(DistinctColours(dir_ / "hint.png", w, h), 20u);
}

TEST_F(HeadlessRunTest, LeavingThroughHomeContinuesTheMatchAndTheRestartStartsAfresh) {
    RunResult r = Checkers(std::string("--headless --data-dir data --seed 1 --script '") +
                           LEAVE_AND_CONTINUE_SCRIPT + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
    std::size_t at = 0;
    // The side to move tells the two starts apart: the continued match resumes with Player2, the
    // local player, while the restart, logged as "Game -> Game", begins with Player1.
    for (const char* line :
         {"State changed: Game -> MainMenu", "[GameMode] Game loaded.",
          "[GameMode] Match started, Player2 to move", "(Player2) Action: E3 -> F4",
          "State changed: Game -> Game", "[GameMode] Match started, Player1 to move"}) {
        at = r.output.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing in order: " << line << "\n" << r.output;
    }
    int w = 0, h = 0;
    for (const char* shot :
         {"menu-saved.png", "continued.png", "restart-warning.png", "restarted.png"})
        EXPECT_GT(DistinctColours(dir_ / shot, w, h), 20u) << shot;
}

TEST_F(HeadlessRunTest, LeavingInTheMiddleOfAMultipleCaptureContinuesIt) {
    // The won match up to the first jump of its first multiple capture (C1 over D2 to E3).
    std::istringstream match(integration::ReadFile(MATCH_BY_TAPS_SCRIPT));
    std::string script, line;
    while (std::getline(match, line)) {
        script += line + "\n";
        // The line has to match exactly, and it is appended before the loop ends, so the copied
        // script stops right after the first jump. The run below uses the seed of the full match,
        // as the copied taps only fit the same replies.
        if (line == "expect-log \"(Player2) Action: C1 -> E3\"")
            break;
    }
    ASSERT_NE(script.find("C1 -> E3"), std::string::npos);
    // After loading, only the target square is tapped, not the token: the capture goes on with the
    // token on E3, over D4 to C5. The turn passes to Player1 only after this second jump.
    Write("mid.txt", script +
                         "tap object Canvas/Button_Home\n"
                         "wait-until-log \"State changed: Game -> MainMenu\" 10\n"
                         "wait 0.6\n"
                         "tap object Canvas/Button_Continue\n"
                         "wait-until-log \"[GameMode] Game loaded.\" 5\n"
                         "wait 3\n"
                         "tap square C5\n"
                         "expect-log \"(Player2) Action: E3 -> C5\"\n"
                         "expect-log \"Player switch -> Player1\"\n"
                         "quit\n");
    RunResult r = Checkers("--headless --data-dir data --seed 1 --script mid.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
}

TEST_F(HeadlessRunTest, FailedExpectationsEndTheRunWithTheReason) {
    struct Case {
        std::string script, reason;
    } cases[] = {
        {"wait-until-log \"never said\" 1.5\nquit\n",
         "line 1: timed out after 1.5 s waiting for log \"never said\""},
        {"wait-until-log Scene loaded 5\nexpect-log Scene loaded\n",
         "line 2: expected log line not found: \"Scene loaded\""},
        {"tap object Canvas/Button_Nowhere\n", "line 1: no object at Canvas/Button_Nowhere"},
    };
    for (auto& c : cases) {
        Write("fail.txt", c.script);
        RunResult r = Checkers("--headless --data-dir data --script fail.txt");
        EXPECT_EQ(r.exitCode, 1) << c.script;
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
    }
}

// The first game is written with square numbers and the second with letters and digits, under
// different GameType tags. Either has two numbered moves for both sides, hence "4 moves" in the
// log.
TEST_F(HeadlessRunTest, OpenShowsAGameFileMoveByMoveAndABadFileWithWhereItFails) {
    Write("two.pdn",
          "[Event \"One\"]\n[GameType \"21\"]\n1. 11-15 23-19 2. 8-11 22-17 *\n\n"
          "[Event \"Two\"]\n[GameType \"26\"]\n1. c3-d4 f6-e5 2. d4xf6 g7xe5 *\n");
    RunResult r = Checkers(std::string("--headless --data-dir data --open two.pdn --script '") +
                           REPLAY_SCRIPT + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* line : {"[Replay] Game 1 of 2, 4 moves", "[Replay] Game 2 of 2, 4 moves"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    int w = 0, h = 0;
    for (const char* shot : {"replay.png", "replay-second.png"})
        EXPECT_GT(DistinctColours(dir_ / shot, w, h), 20u) << shot;

    // The fault is in the third line, "2. 15-22 *". The digit, the point and the blank take
    // columns 1 to 3, so the refused move begins at column 4, as the message must say.
    Write("bad.pdn", "[Event \"Bad\"]\n1. 11-15 23-19\n2. 15-22 *\n");
    Write("shot.txt", "wait-until-log \"Scene loaded: Replay\" 10\nquit\n");
    r = Checkers("--headless --data-dir data --open bad.pdn --script shot.txt");
    // A game file that cannot be played through is no failure of the program: the replay screen
    // still loads, the reason is logged and the exit code stays 0.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("[Replay] game 1, line 3, column 4: the rules do not allow"),
              std::string::npos)
        << r.output;
}

// The coordinates setting goes off, edges, numbers; the numbers stand on the dark squares of the
// next match's board, and the choice is stored.
TEST_F(HeadlessRunTest, TheCoordinatesSettingShowsThePdnNumbersOnTheBoard) {
    Write("numbers.txt",
          "wait-until-log \"State changed: LoadingScreen -> MainMenu\" 10\n"
          "wait-until-log \"Popup shown: FirstPopup\" 5\n"
          "key Escape\n"
          "wait 0.6\n"
          "tap object Canvas/BottomBar/Button_Settings\n"
          "tap object Canvas/SettingsPanel/Toggle_Coordinates\n"
          "tap object Canvas/SettingsPanel/Toggle_Coordinates\n"
          "wait 0.5\n"
          "screenshot coordinates-setting.png\n"
          "tap object Canvas/SettingsPanel/Button_Close\n"
          "tap object Canvas/Button_NewGame\n"
          "wait-until-log \"[GameMode] Match started\" 10\n"
          "wait 3\n"
          "screenshot coordinates-numbers.png\n"
          "quit\n");
    for (const char* lang : {"EN", "DE"}) {
        // A fresh folder per language matters here, since the choice is stored: in a shared one
        // the German run would start from the numbers instead of from off.
        const std::string data = std::string("data-") + lang;
        RunResult r =
            Checkers("--headless --data-dir " + data + " --lang " + lang + " --script numbers.txt");
        ASSERT_EQ(r.exitCode, 0) << lang << "\n" << r.output;
        const auto prefs = nlohmann::json::parse(
            integration::ReadFile(dir_ / data / "preferences.json"), nullptr, false);
        // Two taps lead from off (0) over edges (1) to numbers (2), and that value has to reach
        // the preferences file.
        EXPECT_EQ(prefs["values"]["show_coordinates"]["v"], 2) << prefs.dump();
        KeepShots(fs::path(SCREENSHOT_DIR) / "coordinates" / lang,
                  {"coordinates-setting.png", "coordinates-numbers.png"}, lang);
    }
}

// Files dropped on the window: a .pdn game opens in the replay screen (a second one takes its
// place there), anything else is left alone.
TEST_F(HeadlessRunTest, ADroppedGameFileOpensInTheReplayScreen) {
    Write("dropped.pdn", "[Event \"Dropped\"]\n[GameType \"21\"]\n1. 11-15 23-19 *\n");
    // The blank and the capital ending are on purpose: the drop step must take the rest of its
    // line as one path, and ".PDN" must count like ".pdn". In notes.txt the text is a move, yet
    // the ending alone rules it out.
    Write("bad drop.PDN", "[Event \"Bad\"]\n1. 11-15 23-19\n2. 15-22 *\n");
    Write("notes.txt", "1. 11-15 *\n");
    Write("drop.txt",
          "wait-until-log \"State changed: LoadingScreen -> MainMenu\" 10\n"
          "wait-until-log \"Popup shown: FirstPopup\" 5\n"
          "key Escape\n"
          "drop " +
              (dir_ / "notes.txt").string() +
              "\n"
              "wait-until-log \"Dropped file is no .pdn game: notes.txt\" 5\n"
              "drop " +
              (dir_ / "dropped.pdn").string() +
              "\n"
              "wait-until-log \"[Replay] Game 1 of 1, 2 moves\" 10\n"
              "drop " +
              (dir_ / "bad drop.PDN").string() +
              "\n"
              "wait-until-log \"[Replay] game 1, line 3, column 4\" 5\n"
              "quit\n");
    RunResult r = Checkers("--headless --data-dir data --script drop.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Two files are opened but the scene is loaded once, so the second game replaced the first
    // inside the running replay screen. The refused notes.txt adds to neither count.
    EXPECT_EQ(Count(r.output, "Scene loaded: Replay"), 1) << r.output;
    EXPECT_EQ(Count(r.output, "[Replay] Opening dropped file"), 2) << r.output;
}

}  // namespace
