#pragma once

#include <string>

#include "EngineFixture.h"
#include "engine/platform/Device.h"
#include "engine/scene/SceneObject.h"
#include "ui/localization/LocalizationService.h"

namespace ui::test {

// A runtime over a private assets folder with helpers to write localization files and to
// start the service under a chosen device language.
class LocalizationFixture : public engine::test::EngineFixture {
  protected:
    void WriteLoca(const std::string& code, const std::string& content) {
        WriteAsset("Loca/localizedText_" + code, content);
    }
    engine::SceneObject& NewObject(const std::string& name) {
        if (!scene_)
            scene_ = &runtime_.Scenes().CreateScene("Test");
        return scene_->AddRoot(std::make_unique<engine::SceneObject>(name));
    }
    // The service's object, started on the next frame with the device set to `language`.
    LocalizationService& StartService(const std::string& language) {
        engine::Device::Get().SetLanguageOverride(language);
        auto& service = NewObject("Localization").AddComponent<LocalizationService>();
        Frames(1);
        return service;
    }

    engine::Scene* scene_ = nullptr;
};

}  // namespace ui::test
