#pragma once

#include <string>

#include "rules/RuleSet.h"
#include "session/SessionTypes.h"

// The names analytics events are sent under. The odd ones are kept as the reports expect
// them: a profile event with an empty suffix ends in "_", and prefixes that end in "_" get a
// second one before their suffix.
namespace platform {

// sdkEvent_difficulty_Setup, with "_en" on English rules: "game_win_1_Quickmatch_en".
std::string GameEventName(const std::string& sdkEvent, int difficulty, session::GameSetup setup,
                          rules::RuleSet ruleSet);
// sdkEvent_suffix: "profile_friend_added_", "profile_avatar__facebook".
std::string ProfileEventName(const std::string& sdkEvent, const std::string& suffix);

}  // namespace platform
