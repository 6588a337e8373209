// Runs the whole program headless with a script that walks every screen, and checks its exit
// code, its log and its screenshots.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the program without a shell; its exit code, or -1 when it did not end normally.
int RunProgram(const std::vector<std::string>& args) {
    // The pointers lead into args, which outlives the call, and the list must end with a null
    // pointer because execv finds its length that way.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    // In the child execv returns only when it failed. _exit then ends the copy at once with 127,
    // so it neither goes on running the tests nor flushes output buffered by the parent.
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // The order matters: status holds a result only after waitpid has returned this child. A child
    // killed by a signal has no exit code and gives -1, which differs from every code a normal end
    // can give (0 to 255).
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Distinct colours in the image (sampled on a grid); 0 when it cannot be read.
std::size_t DistinctColours(const fs::path& png) {
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded)
        return 0;
    // Converting to a 32-bit format makes each pixel one Uint32, whatever depth the PNG had, which
    // the indexing below relies on.
    SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!image)
        return 0;
    std::set<Uint32> colours;
    // Takes every fourth pixel of every fourth row. The pitch is in bytes and may include padding,
    // so pitch / 4 is the row step in pixels: with a pitch of 2160, the pixel at x 8, y 4 is
    // number 4 * 540 + 8 = 2168.
    for (int y = 0; y < image->h; y += 4)
        for (int x = 0; x < image->w; x += 4)
            colours.insert(static_cast<const Uint32*>(image->pixels)[y * (image->pitch / 4) + x]);
    SDL_FreeSurface(image);
    return colours.size();
}

// A file that cannot be opened reads as an empty string, so a missing log shows up as a missing
// line in the checks.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SceneWalkTest : public ::testing::Test {
  protected:
    // The process id keeps test programs running at the same time apart. Tests within one process
    // share the path, so it is emptied before and after each.
    SceneWalkTest()
        : dir_(fs::temp_directory_path() / ("scene-walk-" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~SceneWalkTest() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// Enters the game twice, leaving it once through the result screen and once straight home, so both
// ways back to the menu are walked.
TEST_F(SceneWalkTest, WalksLoadingScreenMenuGameResultAndBackToTheMenu) {
    const fs::path menuShot = dir_ / "menu.png", resultShot = dir_ / "result.png";
    // The short waits let each screen's first frame connect its buttons before a tap.
    const std::string script =
        "wait-until-log State changed: None -> LoadingScreen 5\n"
        "wait-until-log SKIPPING 5\n"
        "wait-until-log State changed: LoadingScreen -> MainMenu 10\n"
        "wait 0.6\n"
        "screenshot " +
        menuShot.string() +
        "\n"
        "tap object Canvas/Button_NewGame\n"
        "wait 1.7\n"
        "expect-log State changed: MainMenu -> Game\n"
        "tap object Canvas/Button_DebugDraw\n"
        "wait 1.7\n"
        "expect-log State changed: Game -> Result\n"
        "screenshot " +
        resultShot.string() +
        "\n"
        "tap object Canvas/Button_Home\n"
        "wait-until-log State changed: Result -> MainMenu 10\n"
        "wait 0.6\n"
        "tap object Canvas/Button_NewGame\n"
        "wait-until-log State changed: MainMenu -> Game 10\n"
        "tap object Canvas/Button_Home\n"
        "wait-until-log State changed: Game -> MainMenu 10\n"
        "quit\n";
    // The temporary stream closes at the end of this statement, so the script is completely
    // written before the program starts.
    std::ofstream(dir_ / "walk.txt") << script;

    const int code =
        RunProgram({CHECKERS_BINARY, "--headless", "--data-dir", (dir_ / "data").string(),
                    "--script", (dir_ / "walk.txt").string()});
    ASSERT_EQ(code, 0) << ReadFile(dir_ / "data" / "checkers.log");

    const std::string log = ReadFile(dir_ / "data" / "checkers.log");
    // Each search starts after the previous find, which proves the order and not just the
    // presence. The second "MainMenu -> Game" therefore has to come after "Result -> MainMenu";
    // the first one cannot count twice.
    std::size_t at = 0;
    for (const char* line :
         {"State changed: None -> LoadingScreen", "State changed: LoadingScreen -> MainMenu",
          "State changed: MainMenu -> Game", "State changed: Game -> Result",
          "State changed: Result -> MainMenu", "State changed: MainMenu -> Game",
          "State changed: Game -> MainMenu"}) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing in order: " << line;
        ++at;
    }
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;

    // A blank frame has one colour; a screen with its texts and buttons has many.
    EXPECT_GT(DistinctColours(menuShot), 8u);
    EXPECT_GT(DistinctColours(resultShot), 8u);
}

// Nothing taps the new game button, so the menu is reached but the expected change to Game is not
// in the log, and the run has to end with a non-zero code.
TEST_F(SceneWalkTest, AFailedExpectationEndsTheRunWithAnError) {
    std::ofstream(dir_ / "bad.txt")
        << "wait-until-log State changed: LoadingScreen -> MainMenu 10\n"
           "expect-log State changed: MainMenu -> Game\n";
    const int code =
        RunProgram({CHECKERS_BINARY, "--headless", "--data-dir", (dir_ / "data").string(),
                    "--script", (dir_ / "bad.txt").string()});
    EXPECT_NE(code, 0);
}

}  // namespace
