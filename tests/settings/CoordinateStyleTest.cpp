// The coordinates setting: three styles under the key the earlier on/off setting used.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/PreferenceStore.h"
#include "settings/CoordinateStyle.h"
#include "settings/PlayerPrefKeys.h"

namespace settings {
namespace {

class CoordinateStyleTest : public ::testing::Test {
  protected:
    // Each test gets a new store that has no file behind it, so a style stored by one test can't
    // be read by the next.
    void SetUp() override {
        engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
    }
    void TearDown() override { engine::PreferenceStore::Install(nullptr); }
};

TEST_F(CoordinateStyleTest, StoredValuesReadAsTheirStyleAndAnythingElseAsOff) {
    EXPECT_EQ(StoredCoordinateStyle(), CoordinateStyle::Off);  // nothing stored: off
    // The valid numbers are 0 to 2. The cases 3 and -1 lie just outside either end, and 1 << 30 is
    // far beyond, so a cast without a range check would fail here.
    const struct {
        int stored;
        CoordinateStyle style;
    } cases[] = {{0, CoordinateStyle::Off},     {1, CoordinateStyle::Edges},
                 {2, CoordinateStyle::Numbers}, {3, CoordinateStyle::Off},
                 {-1, CoordinateStyle::Off},    {1 << 30, CoordinateStyle::Off}};
    for (const auto& c : cases) {
        engine::PreferenceStore::Get().SetInt(SessionPrefKeys::SHOW_COORDINATES, c.stored);
        EXPECT_EQ(StoredCoordinateStyle(), c.style) << c.stored;
    }
    // A value of the wrong type under the same key also has to read as Off, not throw.
    engine::PreferenceStore::Get().SetString(SessionPrefKeys::SHOW_COORDINATES, "numbers");
    EXPECT_EQ(StoredCoordinateStyle(), CoordinateStyle::Off);
}

TEST_F(CoordinateStyleTest, TheEarlierOnSettingReadsAsTheEdgeLetters) {
    const auto file = std::filesystem::path(::testing::TempDir()) / "coordinates-prefs.json";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the store below reads it.
    std::ofstream(file) << R"({"format": "checkers-preferences-1",
        "values": {"show_coordinates": {"t": "int", "v": 1}}})";
    // This replaces the empty store from SetUp with one that loads the file.
    engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>(file));
    EXPECT_EQ(StoredCoordinateStyle(), CoordinateStyle::Edges);
    std::filesystem::remove(file);
}

TEST_F(CoordinateStyleTest, EachStepGoesOnToTheNextStyleAndIsStored) {
    CoordinateStyle style = CoordinateStyle::Off;
    // The list holds the expected results: Off leads to Edges, Edges to Numbers, and Numbers wraps
    // round to Off.
    for (const CoordinateStyle next :
         {CoordinateStyle::Edges, CoordinateStyle::Numbers, CoordinateStyle::Off}) {
        style = NextCoordinateStyle(style);
        EXPECT_EQ(style, next);
        StoreCoordinateStyle(style);
        EXPECT_EQ(StoredCoordinateStyle(), style);
    }
}

}  // namespace
}  // namespace settings
