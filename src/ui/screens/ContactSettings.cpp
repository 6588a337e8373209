/*
 * Reads the support address from a JSON resource.
 */
#include "ui/screens/ContactSettings.h"

#include "engine/Log.h"
#include "engine/Resources.h"

namespace ui {

ContactSettings ContactSettings::Load() {
    ContactSettings settings;
    const nlohmann::json* file = engine::Resources::Get().LoadJson("Settings/Contact");
    // A missing file, a root that is no object and a value that is no string all leave the address
    // empty, so one warning covers them.
    if (file && file->is_object() && file->contains("supportMail") &&
        (*file)["supportMail"].is_string())
        settings.supportMail = (*file)["supportMail"].get<std::string>();
    if (settings.supportMail.empty())
        engine::Log::Warning("No support address in Settings/Contact");
    return settings;
}

}  // namespace ui
