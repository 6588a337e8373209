#pragma once

#include <cstdint>
#include <vector>

#include "rules/RuleSet.h"
#include "rules/Turn.h"

namespace session {

// An online match as the server refereed it: every accepted turn on the local board (the local
// player's men start at the bottom), who opened and how it ended.
struct ServerRecord {
    rules::RuleSet ruleSet = rules::RuleSet::Brazilian;
    bool localStarted = false;
    std::vector<std::vector<rules::TurnStep>> turns{};
    rules::GameEnd end = rules::GameEnd::Running;  // Player2Wins: the local player won
    std::int64_t endedMs = 0;                      // Unix milliseconds
};

}  // namespace session
