#pragma once

#include <variant>
#include <vector>

#include "records/Pdn.h"
#include "rules/RuleSet.h"
#include "rules/Turn.h"

// A recorded game played through with the rules: every move must be one the rules allow.
namespace records {

// The draw limit plays no part in following a record's turns: its result says how it ended.
inline constexpr int kNoDrawLimit = 1 << 20;

struct ReplayGame {
    rules::RuleSet ruleSet = rules::RuleSet::English;
    // positions[0] is the start; positions[i] follows the i-th move.
    std::vector<rules::TurnPosition> positions{};
    // Every move's steps; a capture written with its first and last square only is the
    // sequence the rules allow between them.
    std::vector<std::vector<rules::TurnStep>> turns{};
    rules::GameEnd end = rules::GameEnd::Running;
};

// The start of a game of this type: its FEN tag, or the opening position with the opener of
// its rule set to move.
std::variant<rules::TurnPosition, PdnError> StartOf(const PdnGame& game);
std::variant<ReplayGame, PdnError> Replay(const PdnGame& game);

// The squares of a turn as a record writes them: the start, then every landing.
PdnMove MoveOf(const std::vector<rules::TurnStep>& turn, bool capture);

}  // namespace records
