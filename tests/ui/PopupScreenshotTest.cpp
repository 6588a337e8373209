// Headless pictures of the draw offer and the leave warning over the game screen's background,
// in English and German: the pictures are made and not blank; the layout is judged by eye.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/BuiltinComponents.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/platform/Device.h"
#include "engine/sdl/Offscreen.h"
#include "engine/ui/Popups.h"
#include "ui/UiComponents.h"
#include "ui/popups/PopupManager.h"

namespace ui::test {
namespace {

namespace fs = std::filesystem;

std::size_t DistinctColours(const fs::path& png) {
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded)
        return 0;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    std::set<Uint32> colours;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; y += 4)
        for (int x = 0; x < s->w; x += 4)
            colours.insert(static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x]);
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return colours.size();
}

class PopupScreenshotTest : public ::testing::TestWithParam<std::string> {
  protected:
    PopupScreenshotTest() {
        engine::Resources::Get().SetRoot(CHECKERS_ASSETS_DIR);
        engine::Resources::Get().ClearCache();
        engine::RegisterBuiltinComponents();
        RegisterUiComponents();
        engine::Device::Get().SetLanguageOverride(GetParam());
        auto& scene = runtime_.Scenes().CreateScene("PopupShots");
        runtime_.Scenes().SetActiveScene(scene.Name());
        runtime_.Scenes().Instantiate(nlohmann::json::parse(R"({"name": "Services",
            "components": [{"type": "LocalizationService"}, {"type": "PopupManager"}]})"),
                                      nullptr, "test");
        runtime_.Scenes().Instantiate(nlohmann::json::parse(R"({"name": "Canvas", "tag": "Canvas",
            "components": [{"type": "Image", "sprite": "Textures/BG_Game"}]})"),
                                      nullptr, "test");
        Frames(2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            runtime_.Frame(1.0 / 60.0);
    }
    fs::path Shoot(const std::string& name) {
        Frames(30);
        fs::path file = fs::path(CHECKERS_SCREENSHOT_DIR) / (name + "_" + GetParam() + ".png");
        engine::Offscreen image(540, 960);
        EXPECT_TRUE(image.Capture(runtime_.Scenes(), runtime_.Background(), file));
        return file;
    }

    engine::Runtime runtime_;
};

TEST_P(PopupScreenshotTest, DrawOfferAndLeaveWarningArePictured) {
    PopupManager* popups = PopupManager::Instance();
    ASSERT_NE(popups, nullptr);
    engine::SceneObject* draw = popups->ShowDrawPopup(9);
    ASSERT_NE(draw, nullptr);
    EXPECT_GT(DistinctColours(Shoot("draw_offer")), 40u);
    engine::Destroy(*draw);
    Frames(1);
    ASSERT_NE(popups->ShowLeaveWarning(), nullptr);
    EXPECT_GT(DistinctColours(Shoot("leave_warning")), 40u);
}

TEST_P(PopupScreenshotTest, NoticesMatchmakingAndGenericPopupsArePictured) {
    PopupManager* popups = PopupManager::Instance();
    ASSERT_NE(popups, nullptr);
    auto& toolkit = runtime_.GetPopups();
    ASSERT_NE(popups->ShowPopup("NewPlayerBoarding"), nullptr);
    EXPECT_GT(DistinctColours(Shoot("boarding")), 40u);
    toolkit.HideAll();
    popups->SetMatchmakingEvent("MatchSearch");
    EXPECT_GT(DistinctColours(Shoot("matchmaking")), 40u);
    popups->HideMatchmaking();
    ASSERT_NE(popups->GeneratePopupTwoKeys("popup_leavewarning_title", "popup_noconnection_text",
                                           "btn_yes", "btn_no"),
              nullptr);
    ASSERT_NE(popups->GenerateFriendListPopup({"friend_notice_request_incoming", ""}, "Marta"),
              nullptr);
    EXPECT_GT(DistinctColours(Shoot("two_buttons_and_notice")), 40u);
}

INSTANTIATE_TEST_SUITE_P(Languages, PopupScreenshotTest, ::testing::Values("en", "de"));

}  // namespace
}  // namespace ui::test
