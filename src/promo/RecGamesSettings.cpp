/*
 * Overlays the string values of a JSON asset on the defaults of one shared settings object, then
 * builds the configuration address from its parts.
 */
#include "promo/RecGamesSettings.h"

#include "engine/Log.h"
#include "engine/Resources.h"

namespace promo {
namespace {

void ReadText(const nlohmann::json& file, const char* key, std::string& into) {
    // A missing key or a value of another type leaves the old text, so one bad entry does not cost
    // the rest.
    if (auto it = file.find(key); it != file.end() && it->is_string())
        into = it->get<std::string>();
}

}  // namespace

RecGamesSettings& RecGamesSettings::Instance() {
    static RecGamesSettings instance;
    return instance;
}

void RecGamesSettings::Load() {
    const nlohmann::json* file = engine::Resources::Get().LoadJson("RecGames/RecGamesSettings");
    if (!file || !file->is_object()) {
        engine::Log::Warning("RecGamesSettings not found; using the defaults");
        return;
    }
    ReadText(*file, "serverAppNameFolder", serverAppNameFolder);
    ReadText(*file, "serverConfigFileName", serverConfigFileName);
    ReadText(*file, "mainLanguageISOCode", mainLanguageISOCode);
    ReadText(*file, "defaultBackupLanguageISOCode", defaultBackupLanguageISOCode);
    ReadText(*file, "storeHost", storeHost);
    ReadText(*file, "storeScheme", storeScheme);
}

std::string RecGamesSettings::ConfigAddress() const {
    if (baseServerAddress.empty())
        return {};
    // No separators are added, so each part brings its own slash: "<server>/assets/" + "Vetterby/"
    // + "project_dev.json".
    return baseServerAddress + serverAppNameFolder + serverConfigFileName;
}

}  // namespace promo
