// The result screen after a win, a loss and a draw in three languages: pictures for the eye
// (written and not blank), and the picture each outcome shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ImageSample.h"
#include "ShippedAssetsFixture.h"
#include "engine/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/sdl/Offscreen.h"
#include "engine/widgets/Image.h"
#include "ui/screens/MenuControllerResult.h"

namespace ui::test {
namespace {

namespace fs = std::filesystem;
using rules::GameEnd;

class ResultScreenshotTest : public ShippedAssetsFixture {
  protected:
    // An object that is missing counts as not shown, the same as a hidden one.
    bool Shown(const std::string& path) {
        engine::SceneObject* o = runtime_.Scenes().Find("Canvas/" + path);
        return o && o->ActiveInHierarchy();
    }
};

TEST_P(ResultScreenshotTest, EachOutcomeShowsItsOwnPicture) {
    // Player 2 is the player at the device, so Player2Wins is the win. A null picture means that
    // the Picture object must stay hidden.
    struct Case {
        GameEnd winner;
        const char* name;
        bool trophy;  // the winner's trophy, for a win only
        const char* picture;
    } cases[] = {{GameEnd::Player2Wins, "win", true, nullptr},
                 {GameEnd::Player1Wins, "loss", false, "Textures/FX_ResultLoss"},
                 {GameEnd::Draw, "draw", false, "Textures/FX_ResultDraw"}};
    for (const Case& c : cases) {
        // The screen is added to what is loaded, so each pass unloads it at the end and gives two
        // frames for that; otherwise the next lookup of "Canvas" could meet the previous outcome's
        // screen.
        runtime_.Scenes().LoadScene("Result", engine::LoadSceneMode::Additive);
        Frames(2);
        auto* result = runtime_.Scenes().Find("Canvas")->GetComponent<MenuControllerResult>();
        ASSERT_NE(result, nullptr);
        // The loss comes with 12 of 12 in the second count, a full capture; the win and the draw
        // come with 4 and 7. Nobody ran out of time or left.
        result->SetWinnerData(c.winner, 4, c.winner == GameEnd::Player1Wins ? 12 : 7, 12,
                              settings::ColorSelectionTypes::Black, false, false,
                              rules::Players::None);
        Frames(90);
        // Either trophy will do; which side it stands on is not checked.
        EXPECT_EQ(Shown("Trophy1") || Shown("Trophy2"), c.trophy) << c.name;
        EXPECT_EQ(Shown("Picture"), c.picture != nullptr) << c.name;
        // The check above doesn't stop the test, so the sprite is read only when the picture is
        // really there.
        if (c.picture && Shown("Picture"))
            EXPECT_EQ(
                runtime_.Scenes().Find("Canvas/Picture")->GetComponent<engine::Image>()->Sprite(),
                c.picture);
        const fs::path file = fs::path(CHECKERS_SCREENSHOT_DIR) /
                              ("result_" + std::string(c.name) + "_" + GetParam() + ".png");
        engine::Offscreen image(540, 960);
        // Without a written file the colour count below would mean nothing, so this one stops the
        // test.
        ASSERT_TRUE(image.Capture(runtime_.Scenes(), runtime_.Background(), file));
        int w = 0, h = 0;
        EXPECT_GT(engine::test::DistinctColours(file, w, h), 40u) << c.name;
        runtime_.Scenes().UnloadScene("Result");
        Frames(2);
    }
}

// Three languages times three outcomes give nine pictures, such as result_loss_de.png.
INSTANTIATE_TEST_SUITE_P(Languages, ResultScreenshotTest, ::testing::Values("en", "de", "pt_BR"));

}  // namespace
}  // namespace ui::test
