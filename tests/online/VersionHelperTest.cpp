/*
 * Checks that the version is written into the text widgets of objects tagged "Version", with the
 * difficulty added when it is not 0. Labels are placed in the persistent scene first, then a
 * helper updates them and the widgets are read back.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Text.h"
#include "online/VersionHelper.h"

namespace online {
namespace {

class VersionHelperTest : public engine::test::EngineFixture {
  protected:
    engine::Text& Label(const std::string& name) {
        auto& object = Root(name);
        return object.AddComponent<engine::Text>();
    }
    engine::SceneObject& Root(const std::string& name) {
        auto& object =
            runtime_.Scenes().Persistent().AddRoot(std::make_unique<engine::SceneObject>(name));
        object.SetTag("Version");
        return object;
    }
};

TEST_F(VersionHelperTest, EveryTaggedTextShowsTheVersionAndTheDifficultyWhenThereIsOne) {
    engine::Text& menu = Label("MenuVersion");
    engine::Text& about = Label("AboutVersion");
    auto& other =
        runtime_.Scenes().Persistent().AddRoot(std::make_unique<engine::SceneObject>("Other"));
    engine::Text& untagged = other.AddComponent<engine::Text>();
    untagged.SetText("keep");
    // Tagged but without a text: this brings the log line, and the other labels must still be
    // filled.
    Root("NoText");
    VersionHelper helper("1.4.2");

    helper.UpdateVersion(0);
    EXPECT_EQ(menu.Value(), "1.4.2");
    EXPECT_EQ(about.Value(), "1.4.2");
    EXPECT_EQ(untagged.Value(), "keep");
    EXPECT_TRUE(Logged("[Version Helper] No version field could be found. Version is: 1.4.2"));

    helper.UpdateVersion(2);
    EXPECT_EQ(menu.Value(), "1.4.2 - D2");
    EXPECT_EQ(about.Value(), "1.4.2 - D2");
    // The text is built anew, not extended, so going back to 0 removes the suffix.
    helper.UpdateVersion(0);
    EXPECT_EQ(menu.Value(), "1.4.2");
}

TEST_F(VersionHelperTest, TheBuildsVersionIsTheDefault) {
    engine::Text& menu = Label("MenuVersion");
    // Without an argument the helper uses CHECKERS_VERSION.
    VersionHelper().UpdateVersion(3);
    EXPECT_EQ(menu.Value(), std::string(CHECKERS_VERSION) + " - D3");
}

}  // namespace
}  // namespace online
