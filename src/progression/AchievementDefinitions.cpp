/*
 * Reads the achievement list of the settings JSON into definitions, in the order of the array. The
 * loader hands this parser to the shared settings reader.
 */
#include "progression/AchievementDefinitions.h"

#include <stdexcept>

#include "progression/SettingsAsset.h"

namespace progression {
using settings_asset::Take;

std::vector<AchievementDefinition> ParseAchievementDefinitions(const nlohmann::json& settings) {
    std::vector<AchievementDefinition> definitions;
    // A missing list, or one that is not an array, gives an empty result. A bad entry further down
    // throws instead, which discards the entries already read.
    auto list = settings.find("achievements");
    if (list == settings.end() || !list->is_array())
        return definitions;
    for (size_t i = 0; i < list->size(); ++i) {
        const nlohmann::json& entry = (*list)[i];
        const std::string where = "achievements[" + std::to_string(i) + "]";
        if (!entry.is_object())
            throw std::invalid_argument(where + " is not an object");
        AchievementDefinition definition;
        Take(entry, "name", definition.name);
        // Counts are stored and looked up by this name, so an entry cannot do without it.
        if (definition.name.empty())
            throw std::invalid_argument(where + " has no name");
        Take(entry, "platformId", definition.platformId);
        Take(entry, "amount", definition.amount);
        Take(entry, "locaTitle", definition.locaTitle);
        Take(entry, "locaDescription", definition.locaDescription);
        Take(entry, "descriptionValue", definition.descriptionValue);
        Take(entry, "step", definition.step);
        definitions.push_back(std::move(definition));
    }
    return definitions;
}

std::vector<AchievementDefinition> LoadAchievementDefinitions() {
    return settings_asset::Load<std::vector<AchievementDefinition>>("Settings/Achievements",
                                                                    ParseAchievementDefinitions);
}

}  // namespace progression
