/*
 * Loads key and text pairs from one JSON file per language and answers lookups by key. Start loads
 * the default language, lays the device's language over it and only then opens the service for
 * lookups; ChangeLanguage later replaces the table. Both finish by raising OnLanguageChanged, so
 * listeners can fetch their texts again. Problems with files and keys are logged, and a failed
 * lookup returns DefaultText.
 */
#include "ui/localization/LocalizationService.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "engine/JsonDepth.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/platform/Device.h"
#include "engine/scene/JsonValues.h"

namespace ui {
namespace {

// Keys may carry stray blanks from the scene data ("btn_home "): they never count.
std::string WithoutWhiteSpace(std::string_view key) {
    std::string stripped;
    for (char c : key)
        if (!std::isspace(static_cast<unsigned char>(c)))
            stripped += c;
    return stripped;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (text.substr(0, bom.size()) == bom)
        text.remove_prefix(bom.size());
    return text;
}

}  // namespace

void LocalizationService::Configure(const nlohmann::json& settings) {
    engine::ReadValue(settings, "DataPath", DataPath);
    engine::ReadValue(settings, "DataName", DataName);
    engine::ReadValue(settings, "DefaultText", DefaultText);
}

void LocalizationService::Start() {
    // The order matters: LoadFile overwrites existing keys, so the device's texts win and a key
    // missing from its file keeps the default language's text.
    LoadFile(DefaultLanguage);
    const LocalizationLanguages device = GetSystemLanguage();
    LoadFile(device);
    // Set before the event, because GetLocalizedValue gives listeners only DefaultText until then.
    Initialized = true;
    ActiveLanguage = device;
    OnLanguageChanged.Raise();
}

// The result is the ending of the language's file name, not a device code: Portuguese is "PT" on
// the device but "PT(BR)" here.
std::string LocalizationService::GetLanguageShort(LocalizationLanguages language) {
    switch (language) {
        case LocalizationLanguages::German:
            return "DE";
        case LocalizationLanguages::English:
            return "EN";
        case LocalizationLanguages::French:
            return "FR";
        case LocalizationLanguages::Spanish:
            return "ES";
        case LocalizationLanguages::Portuguese:
            return "PT(BR)";
        case LocalizationLanguages::Italian:
            return "IT";
        case LocalizationLanguages::SystemLanguage:
            break;
    }
    const LocalizationLanguages device = GetSystemLanguage();
    // The check ends the recursion: an unknown device language gives "EN", and a known one needs
    // just one more call.
    return device == LocalizationLanguages::SystemLanguage ? "EN" : GetLanguageShort(device);
}

LocalizationLanguages LocalizationService::GetSystemLanguage() {
    static const std::map<std::string, LocalizationLanguages, std::less<>> byDeviceCode = {
        {"EN", LocalizationLanguages::English},    {"FR", LocalizationLanguages::French},
        {"DE", LocalizationLanguages::German},     {"IT", LocalizationLanguages::Italian},
        {"PT", LocalizationLanguages::Portuguese}, {"ES", LocalizationLanguages::Spanish},
    };
    // The match is exact and case-sensitive, so "pt" or "PT-BR" would count as unknown.
    auto it = byDeviceCode.find(engine::Device::Get().Language());
    return it == byDeviceCode.end() ? LocalizationLanguages::SystemLanguage : it->second;
}

std::optional<LocalizationService::DataArray> LocalizationService::Parse(std::string_view text,
                                                                         const std::string& name) {
    // The file holds the bare array; it is read as the "items" member of an object.
    std::string wrapped = "{\"items\":";
    // The parser accepts a byte order mark only at the very start of its input, and here it would
    // land behind the wrapper. An empty file becomes {"items":} and fails as a syntax error below.
    wrapped += WithoutByteOrderMark(text);
    wrapped += "}";
    if (!engine::JsonDepthWithin(wrapped)) {
        engine::Log::Error("Failed to read Loca: " + name + ": nested too deeply");
        return std::nullopt;
    }
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(wrapped);
    } catch (const nlohmann::json::exception& error) {
        // Not only syntax: a number too large for any type is refused here too.
        engine::Log::Error("Failed to read Loca: " + name + ": " + error.what());
        return std::nullopt;
    }
    if (!root["items"].is_array()) {
        engine::Log::Error("Failed to read Loca: " + name + ": not a JSON array of entries");
        return std::nullopt;
    }
    DataArray data;
    for (const auto& item : root["items"]) {
        DataEntry entry;
        // The order of the checks matters: contains has to come before the [] access, which is
        // undefined on a const object when the key is missing.
        const bool usable = item.is_object() && item.contains("key") && item["key"].is_string() &&
                            item.contains("value") && item["value"].is_string();
        if (usable) {
            entry.key = item["key"].get<std::string>();
            entry.value = item["value"].get<std::string>();
        }
        // An unusable item is added with an empty key, so that LoadFile can report it and go on
        // with the rest.
        data.items.push_back(std::move(entry));
    }
    return data;
}

void LocalizationService::LoadFile(LocalizationLanguages language) {
    const std::string name = DataPath + DataName + GetLanguageShort(language);
    auto text = engine::Resources::Get().LoadText(name);
    if (!text) {
        engine::Log::Error("Failed to load Loca: " + name);
        return;
    }
    auto data = Parse(*text, name);
    if (!data)
        return;
    for (auto& entry : data->items) {
        if (entry.key.empty()) {
            engine::Log::Error("Invalid Entry");
            continue;
        }
        // If a key appears twice in a file, the later entry wins. Keys are stored as written while
        // lookups strip blanks, so a file key must not contain any.
        LocalizedText.insert_or_assign(std::move(entry.key), std::move(entry.value));
    }
}

std::string LocalizationService::GetLocalizedValue(std::string_view key,
                                                   const engine::SceneObject* /*owner*/) const {
    if (!Initialized) {
        engine::Log::Error("Loca call before initialized");
        return DefaultText;
    }
    if (key.empty()) {
        engine::Log::Error("Empty key");
        return DefaultText;
    }
    // A key made only of blanks passes the check above and becomes empty here. It finds nothing,
    // as LoadFile stores no empty keys, and ends in DefaultText.
    const std::string stripped = WithoutWhiteSpace(key);
    if (auto it = LocalizedText.find(stripped); it != LocalizedText.end())
        return it->second;
    engine::Log::Error("Invalid localization Key " + stripped);
    return DefaultText;
}

void LocalizationService::ChangeLanguage(LocalizationLanguages newLanguage) {
    if (!Initialized) {
        engine::Log::Error("Localization service is not initialized");
        return;
    }
    if (newLanguage == ActiveLanguage) {
        engine::Log::Error("Language already active");
        return;
    }
    // Without this, keys missing from the new file would go on showing the previous language.
    LocalizedText.clear();
    LoadFile(newLanguage);
    ActiveLanguage = newLanguage;
    OnLanguageChanged.Raise();
}

}  // namespace ui
