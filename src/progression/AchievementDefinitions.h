#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace progression {

// One achievement as the settings asset defines it; `achivementComplete` is the service's own
// copy of the state.
struct AchievementDefinition {
    std::string name;        // "A26"
    std::string platformId;  // the platform game service's id
    int amount = 1;          // the count that finishes it
    std::string locaTitle;
    std::string locaDescription;  // may hold "{0}", replaced by `descriptionValue`
    int descriptionValue = 0;
    int step = 0;  // place in a ladder of the same title (1, 2, ...); 0 when alone
    bool achivementComplete = false;
};

// Read from the settings asset; missing members keep their defaults. Throws
// std::invalid_argument naming the entry for one that is not an object or has no name.
std::vector<AchievementDefinition> ParseAchievementDefinitions(const nlohmann::json& settings);
// "Settings/Achievements" of the game's assets; an empty list (logged) when it cannot be read.
std::vector<AchievementDefinition> LoadAchievementDefinitions();

}  // namespace progression
