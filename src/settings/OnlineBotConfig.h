#pragma once

#include <string>

#include "settings/Difficulty.h"

namespace settings {

// A persona under which the computer plays an online match when matchmaking finds nobody.
struct OnlineBotConfig {
    std::string Name;
    std::string PlayFabID;
    settings::Difficulty Difficulty = settings::Difficulty::Easy;
    std::string avatarSelection;
    int badgesSelection = 0;
};

}  // namespace settings
