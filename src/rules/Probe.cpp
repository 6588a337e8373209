#include "rules/Probe.h"

#include "rules/BoardScan.h"

#include <algorithm>

namespace rules::probe {

namespace {

// Visits every capture the token on square can start, in the order of the option grid:
// f(direction, landing distance, landing square, taken square). A token walks (a king up to its
// range, a man one square) over empty squares to the first occupied one; when that is prey, each
// empty square beyond it, a king's up to its range, is a landing.
template <typename F>
void ForEachJump(uint64_t square, const Walk& walk, F&& f) {
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        const int32_t dx = Offsets[i][0];
        const int32_t dy = Offsets[i][1];
        if (!walk.king && !walk.menBackwards && IsBackward(walk.owner, dy))
            continue;
        uint64_t taken = scan::Step(square, dx, dy);
        int32_t distance = 1;
        while ((taken & walk.empty) && distance < walk.range) {
            taken = scan::Step(taken, dx, dy);
            ++distance;
        }
        if (!(taken & walk.prey))
            continue;
        uint64_t landing = scan::Step(taken, dx, dy) & walk.empty;
        for (int32_t far = distance + 1; landing; ++far) {
            f(i, far, landing, taken);
            if (!walk.king || far + 1 > walk.kingRange)
                break;
            landing = scan::Step(landing, dx, dy) & walk.empty;
        }
    }
}

}  // namespace

Walk::Walk(const Board& field, Players owner, Promotions rank, const Limits& limits)
    : prey(field.Of(Opponent(owner)) & ~field.UsedMarks()),
      empty(~field.Tokens()),
      owner(owner),
      king(rank == Promotions::King),
      menBackwards(limits.menBackwards),
      range(rank == Promotions::King ? limits.kingRange : 1),
      kingRange(limits.kingRange) {}

int32_t LongestFrom(uint64_t square, const Walk& walk) {
    int32_t best = 0;
    ForEachJump(square, walk, [&](int, int32_t, uint64_t landing, uint64_t taken) {
        best = std::max(best, 1 + LongestFrom(landing, walk.After(square, taken, landing)));
    });
    return best;
}

int32_t Longest(const Board& field, Players owner, int32_t x, int32_t y, Promotions rank,
                const Limits& limits) {
    return LongestFrom(Board::Mask(x, y), Walk(field, owner, rank, limits));
}

CaptureSummary Summarize(const Board& field, Players owner, int32_t x, int32_t y, Promotions rank,
                         const Limits& limits) {
    return Summarize(Board::Mask(x, y), Walk(field, owner, rank, limits));
}

CaptureSummary Summarize(uint64_t square, const Walk& walk) {
    CaptureSummary summary;
    ForEachJump(square, walk, [&](int i, int32_t distance, uint64_t landing, uint64_t taken) {
        const int32_t captures = 1 + LongestFrom(landing, walk.After(square, taken, landing));
        summary.captures[i][distance - 2] = static_cast<int8_t>(captures);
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
