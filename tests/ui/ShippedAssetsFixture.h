/*
 * Sets up the global services and a live runtime for tests parameterised by language. The
 * constructor installs a preference store, asset root, component types and language override
 * first, then instantiates the service object, because components created from JSON depend on
 * their types being registered. Derived tests advance the shared runtime_ through Frames, which
 * steps it by a sixtieth of a second per frame.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/BuiltinComponents.h"
#include "engine/PreferenceStore.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/platform/Device.h"
#include "ui/UiComponents.h"

namespace ui::test {

// A runtime over the shipped assets in the language of the test's parameter ("en", "pt_BR",
// ...), with the localization service and the popup manager running.
class ShippedAssetsFixture : public ::testing::TestWithParam<std::string> {
  protected:
    ShippedAssetsFixture() {
        engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
        engine::Resources::Get().SetRoot(SOURCE_ASSETS);
        engine::Resources::Get().ClearCache();
        engine::RegisterBuiltinComponents();
        RegisterUiComponents();
        engine::Device::Get().SetLanguageOverride(GetParam());
        auto& scene = runtime_.Scenes().CreateScene("Services");
        runtime_.Scenes().SetActiveScene(scene.Name());
        runtime_.Scenes().Instantiate(nlohmann::json::parse(R"({"name": "Services",
            "components": [{"type": "LocalizationService"}, {"type": "PopupManager"}]})"),
                                      nullptr, "test");
        // Two frames run here, so a test body starts with the services already updated.
        Frames(2);
    }
    ~ShippedAssetsFixture() override { engine::PreferenceStore::Install(nullptr); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            runtime_.Frame(1.0 / 60.0);
    }

    engine::Runtime runtime_;
};

}  // namespace ui::test
