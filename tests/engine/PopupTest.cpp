/*
 * Runs the popup service over small JSON assets written to the fixture's asset folder. Tests
 * create a popup by name, show or queue it, and step frames to let hiding and queued popups take
 * effect. UI events and a tap on the close button then drive a popup from outside, as the running
 * program would.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/ui/Popups.h"
#include "engine/ui/UiEventSwitch.h"
#include "engine/ui/UiEvents.h"
#include "engine/widgets/Button.h"

namespace engine::test {
namespace {

class PopupTest : public EngineFixture {
  protected:
    PopupTest() {
        // FriendNotification maps to a prefab and is marked as queued. MatchInfo has no entry
        // here, yet Create still finds it under Prefabs/Popups by its name.
        WriteAsset("Settings/Popups", R"({"popups": {
            "FriendNotification": {"prefab": "Prefabs/Notice", "queue": true}}})");
        WriteAsset("Prefabs/Notice", R"({"name": "Notice"})");
        WriteAsset("Prefabs/Popups/MatchInfo", R"({"name": "MatchInfo",
            "components": [{"type": "UiEventSwitch",
                            "events": {"MatchWaiting": "Waiting", "MatchFound": "Found"}}],
            "children": [{"name": "Waiting", "active": false}, {"name": "Found", "active": false},
                         {"name": "Close", "components": [{"type": "Button"}, {"type": "HidePopupOnTap"}]}]})");
    }
    Popups& popups() { return runtime_.GetPopups(); }
};

TEST_F(PopupTest, QueuedPopupsShowOneAfterAnother) {
    SceneObject* a = popups().Create("FriendNotification");
    SceneObject* b = popups().Create("FriendNotification");
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->ActiveSelf());
    popups().ShowOrEnqueue(*a);
    popups().ShowOrEnqueue(*b);
    EXPECT_TRUE(a->ActiveSelf());
    EXPECT_FALSE(b->ActiveSelf());
    // Hiding frees the slot, and by the end of the next frame the queued popup has taken it.
    popups().Hide(*a);
    Frames(1);
    EXPECT_TRUE(b->ActiveSelf());
    EXPECT_EQ(popups().Shown().size(), 1u);
}

TEST_F(PopupTest, UnknownPopupGivesNone) {
    EXPECT_EQ(popups().Create("NoSuchPopup"), nullptr);
    EXPECT_TRUE(Logged("Unknown popup: NoSuchPopup"));
}

TEST_F(PopupTest, InterfaceEventsSwitchThePopupAndItsCloseButtonHidesIt) {
    SceneObject* popup = popups().Create("MatchInfo");
    ASSERT_NE(popup, nullptr);
    popups().Show(*popup);
    int any = 0;
    auto sub = runtime_.GetUiEvents().any.Subscribe([&](const std::string&) { ++any; });
    runtime_.GetUiEvents().Send("MatchWaiting");
    EXPECT_TRUE(popup->FindChild("Waiting")->ActiveSelf());
    runtime_.GetUiEvents().Send("MatchFound");
    EXPECT_FALSE(popup->FindChild("Waiting")->ActiveSelf());
    EXPECT_TRUE(popup->FindChild("Found")->ActiveSelf());
    EXPECT_EQ(any, 2);
    // The raw pointer dangles once the popup is destroyed, so a handle is taken first. It turns
    // false when the close button's hide has destroyed the object.
    Ref<SceneObject> ref = popup->Handle();
    Frames(1);
    EXPECT_TRUE(runtime_.GetInput().Tap(*popup->FindChild("Close")));
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(popups().IsShown("MatchInfo"));
}

}  // namespace
}  // namespace engine::test
