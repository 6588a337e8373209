#include <gtest/gtest.h>

#include "BoardFixture.h"
#include "ImageSample.h"
#include "engine/platform/Device.h"
#include "engine/sdl/Offscreen.h"
#include "ui/localization/LocalizationService.h"

namespace ui::test {
namespace {

using rules::Players;
using settings::ColorSelectionTypes;

class BoardViewScreenshotTest : public BoardFixture {};

// A position in the middle of a match with every kind of board overlay at once; the picture is
// kept in the test folder (screenshots/board_overlays.png) for looking at.
TEST_F(BoardViewScreenshotTest, BoardWithOverlays) {
    engine::Device::Get().SetLanguageOverride("en");
    scene_->AddRoot(std::make_unique<engine::SceneObject>("Localization"))
        .AddComponent<LocalizationService>();
    Frames(1);

    // White (the local player) at the bottom, black at the top.
    for (auto [x, y] :
         {std::pair{1, 1}, {3, 1}, {5, 1}, {7, 1}, {2, 2}, {6, 2}, {8, 2}, {1, 3}, {3, 3}, {7, 3}})
        AddToken(x, y, true);
    for (auto [x, y] :
         {std::pair{2, 8}, {4, 8}, {6, 8}, {8, 8}, {3, 7}, {7, 7}, {2, 6}, {6, 6}, {8, 6}, {4, 4}})
        AddToken(x, y, false);
    engine::SceneObject& selected = AddToken(5, 3, true);
    engine::SceneObject& king = AddToken(4, 6, true);
    king.GetComponent<engine::Image>()->SetSprite("Textures/mockUp_gamepieceKingWHT");

    // The white man on E3 is selected and must capture D4, landing on C5; then B6 is next.
    std::vector<engine::SceneObject*> selectable;
    for (auto [x, y] : {std::pair{3, 3}, {1, 3}, {7, 3}})
        selectable.push_back(Slot(x, y).Children()[0].get());
    view_->HighlightTokensValidForSelection(selectable, true);
    view_->HighlightSelectedToken(&selected);
    view_->HighlightNextPossibleMovesTargetCapture(Slot(4, 4).Children()[0].get(), false);
    view_->HighlightNextPossibleMovesTargetLast(&Slot(3, 5), false);
    view_->HighlightNextPossibleMovesTargetCapture(Slot(2, 6).Children()[0].get(), true);
    view_->HighlightNextPossibleMovesTarget(&Slot(1, 7), true);
    view_->HighlightNextPossibleMovesTarget(&Slot(6, 4), false);
    view_->ShowTokenCracking(&Slot(6, 6));
    view_->ShowEmptySelection(&Slot(8, 4));
    view_->UpdateTokenCounter(Players::Player1, 1, ColorSelectionTypes::Black);
    view_->UpdateTokenCounter(Players::Player2, 3, ColorSelectionTypes::White);
    view_->UpdateInfoBubbles(true, Players::Player1, 0);
    Frames(1);
    view_->UpdateInfoBubbles(false, Players::Player2, 12);
    Seconds(0.6);

    const std::filesystem::path file =
        std::filesystem::path(CHECKERS_SCREENSHOT_DIR) / "board_overlays.png";
    engine::Offscreen offscreen(540, 960);
    ASSERT_TRUE(offscreen.Valid());
    ASSERT_TRUE(offscreen.Capture(runtime_.Scenes(), runtime_.Background(), file));
    int width = 0, height = 0;
    EXPECT_GT(engine::test::DistinctColours(file, width, height), 200u);
}

}  // namespace
}  // namespace ui::test
