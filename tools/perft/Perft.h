#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PositionText.h"
#include "rules/Limits.h"

namespace perft {

// One turn from the root and the number of turn sequences of full depth that start with it.
struct DivideEntry {
    std::string turn;  // origin and landing squares, for example "C3-E5-G7"
    uint64_t nodes = 0;
};

struct PerftResult {
    // nodes[d - 1]: complete turn sequences of length d, for d = 1..depth.
    std::vector<uint64_t> nodes;
    std::vector<DivideEntry> divide;
};

// Counts complete turns the way the computer enumerates them: every own token (only those that
// must capture when capture is compulsory), every option of its move grid, each played on a copy
// with the rules engine's own step; a capture that goes on continues with the same token, and
// the end of a turn runs the winner check for the new side (a decided game has no further
// turns). The winner check for the side to move runs first.
PerftResult Count(const Position& position, int depth, bool divide,
                  const rules::probe::Limits& limits);

}  // namespace perft
