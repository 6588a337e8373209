#pragma once

#include "title/CloudScript.h"

namespace server::title {

// The platform game service's achievements, kept per player: "UnlockAchievement" and
// "GetAchievements", each acting for the caller only.
void RegisterGameServiceFunctions(CloudScript& scripts);

// One of the achievements the game can submit ("A0" to "A67" but "A34" and "A56" to "A58").
bool IsKnownAchievement(const std::string& name);

}  // namespace server::title
