// The shipped popups in every language: headless pictures over the game screen's background
// (made and not blank; the layout is judged by eye) and the parts the code relies on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ImageSample.h"
#include "engine/BuiltinComponents.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/platform/Device.h"
#include "engine/render/DrawOrder.h"
#include "engine/sdl/Offscreen.h"
#include "engine/ui/Popups.h"
#include "engine/widgets/Button.h"
#include "ui/UiComponents.h"
#include "ui/localization/LocalizationService.h"
#include "ui/localization/LocalizedText.h"
#include "ui/popups/PopupComponents.h"
#include "ui/popups/PopupManager.h"

namespace ui::test {
namespace {

namespace fs = std::filesystem;

// Distinct colours of a written picture; a blank one has one.
std::size_t DistinctColours(const fs::path& png) {
    // The helper takes the picture's width and height as variables; both are dropped here, since
    // the tests compare the colour count alone.
    int width = 0, height = 0;
    return engine::test::DistinctColours(png, width, height);
}

// The parameter is the language. It sets the device's override and also ends each picture's name,
// so the runs don't overwrite one another: "draw_offer" in German becomes draw_offer_de.png.
class PopupScreenshotTest : public ::testing::TestWithParam<std::string> {
  protected:
    // The order matters: the assets folder, an empty cache, the registered component types and the
    // language must be in place before the JSON below creates components by their type names and
    // the localization service starts.
    PopupScreenshotTest() {
        engine::Resources::Get().SetRoot(CHECKERS_ASSETS_DIR);
        engine::Resources::Get().ClearCache();
        engine::RegisterBuiltinComponents();
        RegisterUiComponents();
        engine::Device::Get().SetLanguageOverride(GetParam());
        auto& scene = runtime_.Scenes().CreateScene("PopupShots");
        runtime_.Scenes().SetActiveScene(scene.Name());
        // Both services run as components of one object, and the tests reach them through their
        // Instance() calls.
        runtime_.Scenes().Instantiate(nlohmann::json::parse(R"({"name": "Services",
            "components": [{"type": "LocalizationService"}, {"type": "PopupManager"}]})"),
                                      nullptr, "test");
        // The tag matters as much as the picture: the parts test finds this object with
        // FindWithTag("Canvas") and hangs the plain panels under it.
        runtime_.Scenes().Instantiate(nlohmann::json::parse(R"({"name": "Canvas", "tag": "Canvas",
            "components": [{"type": "Image", "sprite": "Textures/BG_Game"}]})"),
                                      nullptr, "test");
        // Two frames let the new components start before a test asks for an instance.
        Frames(2);
    }
    // The step is fixed at a sixtieth of a second, so a number of frames is a span of game time:
    // Frames(60) is one second, however quickly it runs.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            runtime_.Frame(1.0 / 60.0);
    }
    // Half a second passes first so that a popup just opened can settle. A failed capture is
    // recorded but doesn't stop the test; the path is returned either way.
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
    // One colour would be a blank picture, so more than 40 shows that something was drawn. That
    // the popup was created at all is covered by the null check before it.
    EXPECT_GT(DistinctColours(Shoot("draw_offer")), 40u);
    // The draw offer is removed, with one frame for it to go, so that it isn't still standing in
    // the picture of the leave warning.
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
    // 60 * 75 steps of a sixtieth are 75 seconds, one minute and fifteen. Shoot adds another half
    // second before the capture.
    Frames(60 * 75);  // the search clock at 01 : 15
    EXPECT_GT(DistinctColours(Shoot("matchmaking")), 40u);
    // The opponent is filled into the search popup that is still open, before the event that
    // announces the match, so the next picture has a name to show.
    popups->GetMatchmaking()->GetComponent<MatchmakingPopup>()->InitEnemy("P2", "Marta");
    popups->SetMatchmakingEvent("MatchFound");
    EXPECT_GT(DistinctColours(Shoot("matchmaking_found")), 40u);
    popups->HideMatchmaking();
    Frames(1);
    popups->SetMatchmakingEvent("MatchWaiting", MatchmakingFriend{"P3", "Joaquim"});
    // This clock runs down from three minutes: 180 - 5 = 175 seconds, which is 02 : 55.
    Frames(60 * 5);  // the invitation clock at 02 : 55
    EXPECT_GT(DistinctColours(Shoot("matchmaking_invite")), 40u);
    popups->HideMatchmaking();
    // This popup and the notice below are left open together, so one picture holds both.
    ASSERT_NE(popups->GeneratePopupTwoKeys("popup_leavewarning_title", "popup_noconnection_text",
                                           "btn_yes", "btn_no"),
              nullptr);
    ASSERT_NE(popups->GenerateFriendListPopup({"friend_notice_request_incoming", ""}, "Marta"),
              nullptr);
    EXPECT_GT(DistinctColours(Shoot("two_buttons_and_notice")), 40u);
}

TEST_P(PopupScreenshotTest, TheNamePromptAndTheAccountHelpArePictured) {
    PopupManager* popups = PopupManager::Instance();
    ASSERT_NE(popups, nullptr);
    popups->ShowPopUpPlayerName();
    Frames(2);
    EXPECT_GT(DistinctColours(Shoot("name_prompt")), 40u);
    // The name prompt has to go first, or it would share the picture with the account help.
    runtime_.GetPopups().HideAll();
    ASSERT_NE(popups->ShowPopup("Acc_Info_Create"), nullptr);
    EXPECT_GT(DistinctColours(Shoot("account_help")), 40u);
}

// Every shipped popup loads with the parts the code looks for; its buttons are tap targets of at
// least 120 units and its texts ask for keys the table has.
TEST_P(PopupScreenshotTest, ShippedPopupsHaveTheirPartsAndLargeEnoughButtons) {
    // Later checks use positions in this list: 0 and 1 are the generic templates, 3 the leave
    // warning, 4 the friend notification, and 12 and 13 the two panels added after the twelve
    // names. A name put in between shifts the numbers.
    std::vector<engine::SceneObject*> popups;
    for (const char* name :
         {"Template", "Template2", "MatchInfo", "LeaveWarning", "FriendNotification",
          "NewPlayerBoarding", "NoConnection", "PlayerTimeout", "OpponentTimeout", "OpponentLeft",
          "FirstPopup", "Acc_Info_Create"}) {
        engine::SceneObject* popup = runtime_.GetPopups().Create(name);
        // This must stop the test, because the entries are used further down without another null
        // check.
        ASSERT_NE(popup, nullptr) << name;
        popups.push_back(popup);
    }
    // These two are instantiated by path under the canvas instead of being created by the popup
    // toolkit.
    for (const char* panel : {PopupManager::DRAW_PANEL, PopupManager::MESSAGE_PANEL})
        popups.push_back(runtime_.Scenes().Instantiate(panel, engine::FindWithTag("Canvas")));
    for (int generic : {0, 1}) {
        auto* controller = popups[generic]->GetComponent<MenuControllerTemplatePopup>();
        ASSERT_NE(controller, nullptr);
        EXPECT_TRUE(controller->Title() && controller->Message() && controller->Button() &&
                    controller->ButtonTitle());
        // Only the second template has a No button: for index 0 the pointer must be null, for
        // index 1 it must be set.
        EXPECT_EQ(controller->ButtonNo() != nullptr, generic == 1);
    }
    EXPECT_NE(popups[3]->FindChild("Container_PopUpPanel/Container_Buttons/Button_Confirm"),
              nullptr);
    EXPECT_NE(popups[4]->GetComponent<FriendListNotificationSetter>(), nullptr);
    EXPECT_NE(popups[12]->FindChild("Panel_PlayerName/Label_WelcomeText"), nullptr);
    EXPECT_NE(popups[12]->GetComponent<MenuControllerDraw>()->buttonAcceptDraw(), nullptr);
    EXPECT_NE(popups[13]->GetComponent<MenuControllerPopUpMessage>()->backButton(), nullptr);

    const auto& table = LocalizationService::Instance()->LocalizedText;
    for (engine::SceneObject* popup : popups) {
        std::vector<engine::Button*> buttons;
        popup->GetComponentsInChildren(buttons);
        for (engine::Button* b : buttons) {
            // The shorter side decides: a button of 300 by 110 units fails although it is wide
            // enough.
            engine::Rect r = engine::WorldRect(b->Object());
            EXPECT_GE(std::min(r.w, r.h), 120.0f) << b->Object().Path();
        }
        std::vector<LocalizedText*> texts;
        popup->GetComponentsInChildren(texts);
        for (LocalizedText* t : texts)
            EXPECT_TRUE(table.count(t->Key())) << t->Object().Path() << ": " << t->Key();
    }
}

// Six languages times four tests make 24 runs. The strings also end the picture names, so they
// must suit a file name.
INSTANTIATE_TEST_SUITE_P(Languages, PopupScreenshotTest,
                         ::testing::Values("en", "de", "fr", "es", "pt_BR", "it"));

}  // namespace
}  // namespace ui::test
