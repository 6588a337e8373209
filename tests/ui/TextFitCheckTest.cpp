// Every shipped scene and popup laid out in every language: no text may overflow its box (the
// font shrinks within its minimum, then wraps where the box allows, and never breaks a word).
// New scenes and popups are found by listing the assets, so they are checked as they come.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ShippedAssetsFixture.h"
#include "engine/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/sdl/Offscreen.h"
#include "engine/ui/Popups.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/TextFit.h"
#include "ui/popups/PopupManager.h"

namespace ui::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> ShippedScenes() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_ASSETS) / "Scenes"))
        if (entry.path().extension() == ".json")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ShippedPopups() {
    std::ifstream in(fs::path(SOURCE_ASSETS) / "Settings/Popups.json");
    const nlohmann::json settings = nlohmann::json::parse(in);
    std::vector<std::string> names;
    for (const auto& [name, entry] : settings.at("popups").items())
        names.push_back(name);
    return names;
}

class TextFitCheckTest : public ShippedAssetsFixture {
  protected:
    // What overflows now, named after what is shown.
    void Check(const std::string& shown) {
        ASSERT_NE(image_.Renderer(), nullptr);
        for (const auto& o : engine::FindTextOverflows(runtime_.Scenes(), *image_.Renderer()))
            overflows_.push_back(shown + ": " + o.path + " \"" + o.text + "\"");
    }

    // At the canvas's own size, so texts are measured unscaled.
    engine::Offscreen image_{1080, 1920};
    std::vector<std::string> overflows_;
};

// Shows every object below, so that panels shown only in some states are laid out too.
void ShowAll(engine::SceneObject& o) {
    o.SetActive(true);
    for (const auto& child : o.Children())
        ShowAll(*child);
}

TEST_P(TextFitCheckTest, EveryTextOfEverySceneAndPopupFitsItsBox) {
    for (const std::string& scene : ShippedScenes()) {
        runtime_.Scenes().LoadScene(scene, engine::LoadSceneMode::Additive);
        Frames(40);
        Check(scene);
        if (engine::Scene* loaded = runtime_.Scenes().GetScene(scene)) {
            for (const auto& root : loaded->Roots())
                ShowAll(*root);
            Frames(5);
            Check(scene + " (all parts shown)");
        }
        runtime_.Scenes().UnloadScene(scene);
        Frames(2);
    }
    for (const std::string& name : ShippedPopups()) {
        engine::SceneObject* popup = runtime_.GetPopups().Create(name);
        ASSERT_NE(popup, nullptr) << name;
        runtime_.GetPopups().Show(*popup);
        Frames(40);
        Check(name);
        engine::Destroy(*popup);
        Frames(2);
    }
    PopupManager* popups = PopupManager::Instance();
    ASSERT_NE(popups, nullptr);
    for (auto* panel : {popups->ShowDrawPopup(9), popups->ShowPopUpMessage("Checkers")}) {
        ASSERT_NE(panel, nullptr);
        Frames(40);
        Check(panel->Name());
        engine::Destroy(*panel);
        Frames(2);
    }
    std::string all;
    for (const std::string& o : overflows_)
        all += "\n  " + o;
    EXPECT_TRUE(overflows_.empty()) << overflows_.size() << " texts overflow:" << all;
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFitCheckTest,
                         ::testing::Values("en", "de", "fr", "es", "pt_BR", "it"));

}  // namespace
}  // namespace ui::test
