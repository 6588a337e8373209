/*
 * A depth-first search over capture jumps gives the length of a token's longest sequence, the
 * first tokens such sequences take, and the squares a king may land on to stay on one.
 */
#include "rules/Probe.h"

#include <algorithm>

namespace rules::probe {

// A jumped token leaves the prey mask in After, so the recursion must end; a square with no jump
// gives 0.
int32_t LongestFrom(uint64_t square, const Walk& walk) {
    int32_t best = 0;
    ForEachStep(
        square, walk, [](int, int32_t) {},
        [&](int, int32_t, uint64_t landing, uint64_t taken) {
            best = std::max(best, 1 + LongestFrom(landing, walk.After(square, taken, landing)));
        });
    return best;
}

CaptureSummary Summarize(const Board& field, Players owner, int32_t x, int32_t y, Promotions rank,
                         const Limits& limits) {
    return Summarize(Board::Mask(x, y), Walk(field, owner, rank, limits));
}

CaptureSummary Summarize(uint64_t square, const Walk& walk) {
    CaptureSummary summary;
    ForEachStep(
        square, walk, [](int, int32_t) {},
        [&](int i, int32_t distance, uint64_t landing, uint64_t taken) {
            const int32_t captures = 1 + LongestFrom(landing, walk.After(square, taken, landing));
            // The nearest landing lies two squares away, so distance 2 goes to column 0.
            summary.captures[i][distance - 2] = static_cast<int8_t>(captures);
            // A longer sequence discards the targets so far and an equal one adds to them: lengths
            // 1, 2, 2 keep the last two.
            if (captures > summary.longest) {
                summary.longest = captures;
                summary.targets = 0;
            }
            if (captures == summary.longest)
                summary.targets |= taken;
        });
    return summary;
}

CoordsList CaptureSummary::KingLandings(Coords from, Promotions rank) const {
    CoordsList landings;
    // With a longest of 1 no landing has a continuation.
    if (rank != Promotions::King || longest < 2)
        return landings;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 7; ++j) {
            if (captures[i][j] == longest) {
                landings.push_back(
                    {from.X + (j + 2) * Offsets[i][0], from.Y + (j + 2) * Offsets[i][1]});
            }
        }
    }
    return landings;
}

}  // namespace rules::probe
