// A window wider than the portrait canvas: the sides show the screen's own background, not bars
// of the clear colour.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ImageSample.h"
#include "engine/BuiltinComponents.h"
#include "engine/PreferenceStore.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/sdl/Offscreen.h"
#include "ui/UiComponents.h"
#include "ui/popups/PopupManager.h"

namespace ui::test {
namespace {

namespace fs = std::filesystem;

TEST(WideWindowScreenshot, TheSidesShowTheScreensOwnBackground) {
    engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
    engine::Resources::Get().SetRoot(SOURCE_ASSETS);
    engine::Resources::Get().ClearCache();
    engine::RegisterBuiltinComponents();
    RegisterUiComponents();
    {
        // The inner block destroys the runtime before the preference store is removed at the end
        // of the test.
        engine::Runtime runtime;
        // Black makes an uncovered side recognisable in the samples below.
        runtime.Background() = {0, 0, 0, 1};
        runtime.Scenes().LoadScene("LoadingScreen");
        for (int i = 0; i < 3; ++i)
            runtime.Frame(1.0 / 60.0);
        const fs::path dir(CHECKERS_SCREENSHOT_DIR);
        for (const char* scene : {"MainMenu", "Game"}) {
            // Additive loading keeps LoadingScreen loaded beside the scene being captured.
            runtime.Scenes().LoadScene(scene, engine::LoadSceneMode::Additive);
            for (int i = 0; i < 40; ++i)
                runtime.Frame(1.0 / 60.0);
            const fs::path file = dir / (std::string("wide_") + scene + ".png");
            // A 1080x1920 canvas fitted to a height of 720 is 405 wide, which leaves about 437
            // pixels on each side. The samples at x 20 and 1260 lie well inside those sides.
            engine::Offscreen image(1280, 720);
            ASSERT_TRUE(image.Capture(runtime.Scenes(), runtime.Background(), file));
            // A bar would be the clear colour, pure black.
            for (int y : {40, 360, 680}) {
                auto left = engine::test::PixelAt(file, 20, y),
                     right = engine::test::PixelAt(file, 1260, y);
                // Both samples must hold a value before they are dereferenced below.
                ASSERT_TRUE(left && right);
                // The mask keeps the low 24 bits, so 0xFF000000 still counts as black.
                EXPECT_NE(*left & 0xFFFFFF, 0u) << scene << " left side at " << y;
                EXPECT_NE(*right & 0xFFFFFF, 0u) << scene << " right side at " << y;
            }
            // Unloaded before the next pass, so MainMenu does not show up in the Game image.
            runtime.Scenes().UnloadScene(scene);
            runtime.Frame(1.0 / 60.0);
        }
    }
    engine::PreferenceStore::Install(nullptr);
}

}  // namespace
}  // namespace ui::test
