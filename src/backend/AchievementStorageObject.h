#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace backend {

// The player's achievement progress as kept in the entity object "GeneralPlayFabStorage".
struct AchievementStorageObject {
    std::map<std::string, int> Achievements;  // achievement name -> progress
    int CurrentGameTurns = 0;
    int WinAllDifficultiesFlag = 0;
    int WinStreak = 0;

    nlohmann::json ToJson() const;
    std::string ToJsonText() const { return ToJson().dump(); }
    // Missing members keep their defaults; a member of the wrong type throws
    // nlohmann::json::exception.
    static AchievementStorageObject FromJson(const nlohmann::json& j);
    static AchievementStorageObject FromJsonText(const std::string& text);

    bool operator==(const AchievementStorageObject&) const = default;
};

}  // namespace backend
