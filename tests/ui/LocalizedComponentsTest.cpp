/*
 * Tests the components that put localized content on screen: LocalizedText writes the table's text
 * for its key into the Text beside it, and LocalizedImage picks the sprite named after its key and
 * the language code. Both follow the service's language changes without a further frame while
 * their object is active. A missing neighbour component or picture is logged, and an image then
 * keeps the sprite it had.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "LocalizationFixture.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "ui/localization/LocalizedText.h"

namespace ui::test {
namespace {

class LocalizedComponentsTest : public LocalizationFixture {
  protected:
    LocalizedComponentsTest() {
        WriteLoca("EN", R"([{"key": "btn_home", "value": "Home"}])");
        WriteLoca("DE", R"([{"key": "btn_home", "value": "Menü"}])");
    }
    // Components name a sprite by its path without the extension, so ".svg" is added just for the
    // file on disk. The folder has to exist before the stream can create the file.
    void WriteSprite(const std::string& path) {
        auto file = assets_ / (path + ".svg");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)";
    }
    LocalizedText& TextObject(const std::string& name, const std::string& key) {
        auto& object = NewObject(name);
        object.AddComponent<engine::Text>();
        auto& localized = object.AddComponent<LocalizedText>();
        // The key is set after the component is added but before a frame runs, so it is in place
        // when the component starts.
        localized.key = key;
        return localized;
    }
    // Needs an object with an engine::Text, as TextObject makes them; the pointer is not checked.
    static const std::string& Shown(const LocalizedText& localized) {
        return localized.Object().GetComponent<engine::Text>()->Value();
    }
};

TEST_F(LocalizedComponentsTest, TextFollowsTheTable) {
    // Started in the same frame as the service, before it: it waits for the table.
    LocalizedText& early = TextObject("Early", "btn_home");
    LocalizationService& service = StartService("en");
    EXPECT_EQ(Shown(early), "Home");

    LocalizedText& late = TextObject("Late", "btn_home ");
    Frames(1);
    EXPECT_EQ(Shown(late), "Home");

    // A hidden text catches up with a refill when it is shown again.
    late.Object().SetActive(false);
    service.ChangeLanguage(LocalizationLanguages::German);
    EXPECT_EQ(Shown(early), "Menü");
    // The inactive object missed the change and still holds the English text until it is activated
    // again.
    EXPECT_EQ(Shown(late), "Home");
    late.Object().SetActive(true);
    EXPECT_EQ(Shown(late), "Menü");

    // On an active object SetKey takes effect at once, with no frame in between.
    late.SetKey("missing");
    EXPECT_EQ(Shown(late), "Localized Text not found");
}

TEST_F(LocalizedComponentsTest, TextWithoutTextComponentIsReported) {
    StartService("en");
    auto& bare = NewObject("Bare").AddComponent<LocalizedText>();
    bare.key = "btn_home";
    Frames(1);
    EXPECT_TRUE(Logged("Failed to load loca text, key: btn_home; name: Bare"));
}

TEST_F(LocalizedComponentsTest, ImageShowsThePictureOfTheLanguage) {
    WriteSprite("Textures/Banner_EN");
    WriteSprite("Textures/Banner_DE");
    // An unknown device language uses the English pictures.
    LocalizationService& service = StartService("ja");
    auto& object = NewObject("Banner");
    auto& image = object.AddComponent<engine::Image>();
    object.AddComponent<LocalizedImage>().key = "Textures/Banner";
    Frames(1);
    EXPECT_EQ(image.Sprite(), "Textures/Banner_EN");

    service.ChangeLanguage(LocalizationLanguages::German);
    EXPECT_EQ(image.Sprite(), "Textures/Banner_DE");

    service.ChangeLanguage(LocalizationLanguages::French);
    EXPECT_TRUE(Logged("Failed to load image Textures/Banner_FR"));
    // No French picture was written, so the failed load leaves the German one in place rather than
    // clearing the image.
    EXPECT_EQ(image.Sprite(), "Textures/Banner_DE");

    auto& bare = NewObject("NoImage");
    bare.AddComponent<LocalizedImage>().key = "Textures/Banner";
    service.ChangeLanguage(LocalizationLanguages::German);
    Frames(1);
    EXPECT_TRUE(Logged("Failed to set image NoImage"));
}

}  // namespace
}  // namespace ui::test
