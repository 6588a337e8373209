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

// How the turns are counted.
enum class Mode {
    // Every turn played with the rules engine's static step on a copy of its position.
    Played,
    // As Played, but the turns of the last level counted by the move generator without being
    // played, as other engines count.
    Bulk,
    // Every turn played on a copy of a live match the way a player plays it: the selectable
    // tokens, a selection, a step to every square of the board (the refused ones change
    // nothing), the turn end and the match's own winner check.
    Live,
};

// Counts complete turns the way the computer enumerates them: every step the move generator
// offers the side to move (under compulsory capture only the first jumps of its longest
// sequences), each played on a copy with the rules engine's own step; a capture that goes on
// continues with the same token, and the end of a turn runs the winner check for the new side
// (a decided game has no further turns). The winner check for the side to move runs first.
// All three modes give the same counts; Live counts no draw (its match has no draw limit).
PerftResult Count(const Position& position, int depth, bool divide,
                  const rules::probe::Limits& limits, Mode mode = Mode::Played);

}  // namespace perft
