// The version gate against the real checkers-server: the operator raises the lowest version
// allowed online while the game shows the menu, and the game closes online play.
#include <future>
#include <regex>

#include "ImageSample.h"
#include "ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using integration::ReadFile;
using integration::RunResult;

class VersionGateRunTest : public integration::ProgramRunTest {
  protected:
    // Waits until the file holds the text; false after `seconds`.
    static bool WaitForText(const fs::path& file, const std::string& text, int seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (ReadFile(file).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The colour of the main menu's play button (canvas 540, 1475) in a 540 × 960 picture.
    std::optional<Uint32> PlayButton(const std::string& png) const {
        return engine::test::PixelAt(dir_ / png, 270, 737);
    }
    static int Red(Uint32 argb) { return (argb >> 16) & 0xFF; }
    static int Blue(Uint32 argb) { return argb & 0xFF; }
};

TEST_F(VersionGateRunTest, RaisingTheMultiplayerVersionWhileTheMenuIsShownClosesOnlinePlay) {
    integration::ServerProcess server(dir_ / "server.db", dir_ / "server.log");
    ASSERT_FALSE(server.Url().empty()) << server.Log();
    auto game = std::async(std::launch::async, [&] {
        return Checkers("--headless --data-dir data --script '" UPDATE_NOTICE_SCRIPT "' --server " +
                        server.Url());
    });
    // A fresh server accepts its own version, the game's: online play is open.
    const bool menuShown = WaitForText(dir_ / "out.txt", "Screenshot written: online_open.png", 30);
    RunResult versions{-1, {}};
    if (menuShown) {
        const fs::path log = dir_ / "versions.txt";
        const std::string command =
            "'" CHECKERS_SERVER_BINARY "' versions --db '" + (dir_ / "server.db").string() +
            "' --multiplayer 9.9.9 --available 9.9.9 >'" + log.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        versions = {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(log)};
    }
    RunResult run = game.get();
    ASSERT_TRUE(menuShown) << run.output;
    ASSERT_EQ(versions.exitCode, 0) << versions.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::string before = "Validate versions: MultiplayerVersion: " CHECKERS_VERSION;
    const std::size_t open = run.output.find(before);
    ASSERT_NE(open, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Validate versions: MultiplayerVersion: 9.9.9", open),
              std::string::npos)
        << run.output;

    // The play button of the online tile: orange while open, grey once closed. The notice's
    // back button was there to tap (the script fails without it).
    for (const char* png : {"online_open.png", "update_notice.png", "online_closed.png"}) {
        int width = 0, height = 0;
        EXPECT_GT(engine::test::DistinctColours(dir_ / png, width, height), 40u) << png;
    }
    const auto opened = PlayButton("online_open.png");
    const auto closed = PlayButton("online_closed.png");
    ASSERT_TRUE(opened && closed);
    EXPECT_GT(Red(*opened) - Blue(*opened), 100) << std::hex << *opened;
    EXPECT_LT(std::abs(Red(*closed) - Blue(*closed)), 40) << std::hex << *closed;
    // Kept for looking at.
    const fs::path shots = fs::path(SCREENSHOT_DIR);
    fs::create_directories(shots);
    for (const char* png : {"online_open.png", "update_notice.png", "online_closed.png"})
        fs::copy_file(dir_ / png, shots / png, fs::copy_options::overwrite_existing);
}

}  // namespace
