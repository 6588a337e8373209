#pragma once

#include <vector>

#include "match/Referee.h"

namespace loadgen {

// Every complete turn of the side to move (a multiple capture as its steps). Empty when the side
// cannot move.
std::vector<std::vector<server::match::Step>> LegalTurns(const server::match::Position& position,
                                                         rules::RuleSet ruleSet);

}  // namespace loadgen
