#pragma once

#include <string>

#include "engine/Event.h"
#include "engine/scene/Component.h"

namespace ui {

// Puts the localized text of its key into the object's Text, now and whenever the table is
// refilled.
class LocalizedText : public engine::Component {
  public:
    const std::string& Key() const { return key; }
    // A new key shows at once when the table is ready.
    void SetKey(std::string newKey);

    void Configure(const nlohmann::json& settings) override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    std::string key;

  private:
    void Listen();
    void Apply();
    engine::Subscription languageChanged_;
};

// Shows the language's picture of its key: the sprite key + "_" + the active language's code
// ("Textures/Banner" reads "Textures/Banner_EN" in English).
class LocalizedImage : public engine::Component {
  public:
    void Configure(const nlohmann::json& settings) override;
    void Start() override;
    void OnDestroy() override;

    std::string key;

  private:
    void Apply();
    engine::Subscription languageChanged_;
};

}  // namespace ui
