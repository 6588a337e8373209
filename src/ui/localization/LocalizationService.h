#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Event.h"
#include "engine/SceneSingleton.h"
#include "ui/localization/LocalizationLanguages.h"

namespace engine {
class SceneObject;
}

namespace ui {

// The one table of localized texts. When its scene object starts it reads the English file
// and then the device language's file over it, so a text missing in that language answers
// in English. Files are text resources "Loca/localizedText_<code>": a JSON array of
// {"key": ..., "value": ...} objects, UTF-8. Main thread only.
class LocalizationService : public engine::Singleton<LocalizationService> {
  public:
    // One entry of a file; an entry with an empty key is invalid and skipped.
    struct DataEntry {
        std::string key;
        std::string value;
    };
    struct DataArray {
        std::vector<DataEntry> items;
    };

    void Configure(const nlohmann::json& settings) override;
    void Start() override;

    // The text for the key; white space in the key is ignored. Every failed look-up answers
    // `DefaultText` with an error line. `owner` (the asking object) does not change the answer.
    std::string GetLocalizedValue(std::string_view key,
                                  const engine::SceneObject* owner = nullptr) const;

    // The code used in file and picture names: "DE", "EN", "FR", "ES", "PT(BR)", "IT";
    // `SystemLanguage` gives the device language's code when the game has its texts, else "EN".
    static std::string GetLanguageShort(LocalizationLanguages language);
    // The device language, `SystemLanguage` for one the game has no texts of.
    static LocalizationLanguages GetSystemLanguage();
    LocalizationLanguages GetActiveLanguage() const { return ActiveLanguage; }
    bool IsAvailable() const { return Initialized; }

    // Refills the table from one language alone (no English fall-back).
    void ChangeLanguage(LocalizationLanguages newLanguage);

    // The file's entries in order; none (with an error line) for text that is not such an array.
    static std::optional<DataArray> Parse(std::string_view text, const std::string& name);

    std::map<std::string, std::string, std::less<>> LocalizedText;
    LocalizationLanguages ActiveLanguage = LocalizationLanguages::SystemLanguage;
    std::string DataPath = "Loca/";
    std::string DataName = "localizedText_";
    LocalizationLanguages DefaultLanguage = LocalizationLanguages::English;
    std::string DefaultText = "Localized Text not found";
    bool Initialized = false;
    // Raised after the start-up load and after every ChangeLanguage.
    engine::Event<> OnLanguageChanged;

  private:
    void LoadFile(LocalizationLanguages language);
};

}  // namespace ui
