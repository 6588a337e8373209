/*
 * Drives the widgets the way a player would, with simulated taps, drags, text and keys, and checks
 * their values, events and scene objects. The fixture loads one JSON scene holding the widgets and
 * runs a frame before the test body starts. Tests then fetch a widget by its path and send input
 * through the runtime; drags and typed text are followed by frames before the results are read.
 * The last test leaves the widgets alone and checks that the frame loop survives an exception and
 * still saves preferences.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/PreferenceStore.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Carousel.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/ProgressBar.h"
#include "engine/widgets/ScrollList.h"
#include "engine/widgets/Toggle.h"

namespace engine::test {
namespace {

// Positions in the tests are canvas units on 1080 by 1920 and depend on the rectangles in this
// scene. "Name" is centred on (540, 100) and "Tiles" on (540, 1920 - 200 = 1720); moving one of
// them means changing the pointer positions too.
class WidgetTest : public EngineFixture {
  protected:
    WidgetTest() {
        WriteAsset("Scenes/Widgets", R"({"objects": [{"name": "Canvas", "children": [
            {"name": "Black", "rect": {"anchor": "topLeft", "size": [10, 10]}, "components": [{"type": "Toggle", "group": "colour", "isOn": true}],
             "children": [{"name": "Checkmark"}]},
            {"name": "White", "rect": {"anchor": "topLeft", "size": [10, 10]}, "components": [{"type": "Toggle", "group": "colour"}],
             "children": [{"name": "Checkmark"}]},
            {"name": "Sound", "rect": {"anchor": "topLeft", "size": [10, 10]}, "components": [{"type": "Toggle", "isOn": true}]},
            {"name": "Name", "rect": {"anchor": "top", "pos": [0, 100], "size": [600, 100]},
             "components": [{"type": "InputField", "characterLimit": 5}]},
            {"name": "List", "rect": {"anchor": "center", "size": [800, 1000]},
             "components": [{"type": "ScrollList"}],
             "children": [{"name": "Content", "rect": {"anchor": "top", "pivot": [0.5, 0],
                                                        "size": [800, 3000]}}]},
            {"name": "Tiles", "rect": {"anchor": "bottom", "pos": [0, -200], "size": [1080, 300]},
             "components": [{"type": "Carousel", "spacing": 700}],
             "children": [{"name": "Strip", "rect": {"anchor": "center", "size": [0, 0]},
                           "children": [{"name": "A"}, {"name": "B"}, {"name": "C"}]}]},
            {"name": "Locked", "rect": {"anchor": "topLeft", "size": [10, 10]}, "components": [{"type": "Button", "interactable": false}]}
        ]}]})");
        runtime_.Scenes().LoadScene("Widgets");
        Frames(1);
    }
    // The path starts below "Canvas" and must name an existing object that has a T, because both
    // lookups are dereferenced unchecked.
    template <typename T>
    T& Widget(const std::string& path) {
        return *runtime_.Scenes().Find("Canvas/" + path)->GetComponent<T>();
    }
    // Moves in four equal steps, as a real finger reports several positions: from x = 900 to 400
    // these are 775, 650, 525 and 400. The last step already reaches the end, so the release adds
    // no movement.
    void Drag(Vec2 from, Vec2 to) {
        runtime_.GetInput().PointerDown(from);
        for (int i = 1; i <= 4; ++i)
            runtime_.GetInput().PointerMove(Lerp(from, to, i / 4.0f));
        runtime_.GetInput().PointerUp(to);
        Frames(1);
    }
};

// Tapping a toggle that is already on in its group neither turns it off nor reports a change, so
// the two taps on White give a single event. Sound has no group and can be turned off.
TEST_F(WidgetTest, GroupedTogglesActAsRadioButtons) {
    auto& black = Widget<Toggle>("Black");
    auto& white = Widget<Toggle>("White");
    auto& sound = Widget<Toggle>("Sound");
    std::vector<bool> whiteChanges;
    auto sub = white.onValueChanged.Subscribe([&](bool on) { whiteChanges.push_back(on); });
    EXPECT_TRUE(runtime_.Scenes().Find("Canvas/Black/Checkmark")->ActiveSelf());
    EXPECT_FALSE(runtime_.Scenes().Find("Canvas/White/Checkmark")->ActiveSelf());
    runtime_.GetInput().Tap(white.Object());
    EXPECT_TRUE(white.IsOn());
    EXPECT_FALSE(black.IsOn());
    EXPECT_FALSE(runtime_.Scenes().Find("Canvas/Black/Checkmark")->ActiveSelf());
    runtime_.GetInput().Tap(white.Object());  // stays on
    EXPECT_TRUE(white.IsOn());
    EXPECT_EQ(whiteChanges, std::vector<bool>{true});
    runtime_.GetInput().Tap(sound.Object());  // a lone toggle flips
    EXPECT_FALSE(sound.IsOn());
}

TEST_F(WidgetTest, InputFieldTakesTextUpToItsLimitAndEndsOnEnter) {
    auto& field = Widget<InputField>("Name");
    std::string ended;
    auto sub = field.onEndEdit.Subscribe([&](const std::string& t) { ended = t; });
    // Text that arrives while no field has the focus is lost; it must not turn up once the field
    // is tapped.
    runtime_.GetInput().TextInput("ignored before focus");
    Frames(1);
    EXPECT_EQ(field.Value(), "");
    runtime_.GetInput().PointerDown({540, 100});
    runtime_.GetInput().PointerUp({540, 100});
    Frames(1);
    EXPECT_TRUE(field.Focused());
    // The limit counts characters, not bytes: "ë" takes two bytes in UTF-8 but one of the five
    // places.
    runtime_.GetInput().TextInput("Zoë");
    // "Zoë" leaves two places, which go to "r" and "a"; "h" and "x" are cut off.
    runtime_.GetInput().TextInput("\x01rahx");  // a control character is dropped
    Frames(1);
    EXPECT_EQ(field.Value(), "Zoëra");  // five characters
    // Removes "a", "r" and "ë". Taking away single bytes would leave half a character behind.
    for (int i = 0; i < 3; ++i)
        runtime_.GetInput().KeyPress(Key::Backspace);  // ë goes whole
    runtime_.GetInput().KeyPress(Key::Enter);
    Frames(1);
    EXPECT_FALSE(field.Focused());
    EXPECT_EQ(field.Value(), "Zo");
    EXPECT_EQ(ended, "Zo");
}

// Content of 3000 in a view of 1000 can scroll by 2000, so position 1 puts the content at y =
// -2000. The drag of 1300 - 700 = 600 units gives 600 / 2000 = 0.3.
TEST_F(WidgetTest, ScrollListStaysWithinItsContent) {
    auto& list = Widget<ScrollList>("List");
    Drag({540, 1300}, {540, 700});  // finger moves up: content scrolls on
    EXPECT_NEAR(list.NormalizedPosition(), 600.0f / 2000.0f, 1e-4);
    list.SetNormalizedPosition(1.0f);
    EXPECT_FLOAT_EQ(runtime_.Scenes().Find("Canvas/List/Content")->Position().y, -2000.0f);
    // A negative amount moves the content further up. It is already at its end, so the position
    // stays at 1.
    list.ScrollBy(-5000);
    EXPECT_FLOAT_EQ(list.NormalizedPosition(), 1.0f);
}

// Tiles are 700 apart, so the strip snaps to one tile beyond 350 units. After a drag of 500 it
// goes on to tile 1 at x = -700 instead of falling back to 0.
TEST_F(WidgetTest, CarouselSnapsToTheNearestTile) {
    auto& carousel = Widget<Carousel>("Tiles");
    std::vector<int> changes;
    auto sub = carousel.onChanged.Subscribe([&](int i) { changes.push_back(i); });
    Drag({900, 1720}, {400, 1720});  // 500 units left: past half a tile
    // Gives the snap half a second to finish before the strip's position is compared.
    Frames(30);
    EXPECT_EQ(carousel.Current(), 1);
    EXPECT_FLOAT_EQ(runtime_.Scenes().Find("Canvas/Tiles/Strip")->Position().x, -700.0f);
    carousel.Next();
    carousel.Next();  // clamped at the last tile
    Frames(30);
    EXPECT_EQ(carousel.Current(), 2);
    // The second Next() changes nothing and so must not report tile 2 again.
    EXPECT_EQ(changes, (std::vector<int>{1, 2}));
    // The centred tile is full size and drawn above the others.
    EXPECT_FLOAT_EQ(runtime_.Scenes().Find("Canvas/Tiles/Strip/C")->Scale().x, 1.0f);
    EXPECT_EQ(runtime_.Scenes().Find("Canvas/Tiles/Strip/C")->SortingOrder(), 1);
    EXPECT_LT(runtime_.Scenes().Find("Canvas/Tiles/Strip/A")->Scale().x, 1.0f);
}

TEST_F(WidgetTest, ButtonThatIsNotInteractableIgnoresTaps) {
    auto& locked = Widget<Button>("Locked");
    int clicks = 0;
    auto sub = locked.onClick.Subscribe([&] { ++clicks; });
    runtime_.GetInput().Tap(locked.Object());
    EXPECT_EQ(clicks, 0);
    // The same tap now counts, which shows that the earlier one was refused because of the flag
    // and did not simply miss the button.
    locked.SetInteractable(true);
    runtime_.GetInput().Tap(locked.Object());
    EXPECT_EQ(clicks, 1);
}

// Fails on each update, so the loop has to catch an exception frame after frame, not just once.
class Thrower : public Component {
  public:
    void Update(float) override { throw std::runtime_error("bad frame"); }
};

TEST_F(WidgetTest, FrameLoopGoesOnAfterAComponentThrowsAndSavesPreferences) {
    auto file = assets_ / "prefs.json";
    PreferenceStore::Install(std::make_unique<PreferenceStore>(file));
    runtime_.SetPreferenceAutosave(1.0);
    runtime_.Scenes().Find("Canvas")->AddComponent<Thrower>();
    PreferenceStore::Get().SetInt("Difficulty", 3);
    // Half a second, still short of the autosave interval of one second; the 31 frames that follow
    // take it just past.
    Frames(30);
    EXPECT_FALSE(std::filesystem::exists(file));
    Frames(31);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(Logged("Exception in Canvas: bad frame"));
    // The frame from the fixture's constructor counts too: 1 + 30 + 31 = 62. Frames with an
    // exception are counted like the others.
    EXPECT_EQ(runtime_.FrameCount(), 62u);
    // The installed store is shared by the whole process, so one without a file takes its place
    // before the next test runs.
    PreferenceStore::Install(std::make_unique<PreferenceStore>());
}

}  // namespace
}  // namespace engine::test
