#pragma once

#include <vector>

#include "match/Referee.h"

namespace loadgen {

// Every complete turn of the side to move (a multiple capture as its steps), under the active
// rule set. Empty when the side cannot move.
std::vector<std::vector<server::match::Step>> LegalTurns(const server::match::Position& position);

}  // namespace loadgen
