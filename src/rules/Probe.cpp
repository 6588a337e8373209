#include "rules/Probe.h"

#include <algorithm>

namespace rules::probe {

namespace {

// Visits every capturing option in the order of the option grid: f(direction, column, step,
// taken square). Mirrors the scan of the full validation.
template <typename F>
void ForEachCapture(const Board& field, Players owner, int32_t x, int32_t y, Promotions rank,
                    const Limits& limits, F&& f) {
    const bool king = rank == Promotions::King;
    const int32_t range = king ? limits.kingRange : 1;
    for (int i = 0; i < 4; ++i) {
        const int32_t dx = Offsets[i][0];
        const int32_t dy = Offsets[i][1];
        for (int32_t j = 0; j < range; ++j) {
            const Step step = Move(field, owner, x, y, rank, false, dx, dy, j + 1, 1, limits);
            if (step.captures > 0) {
                const Coords taken{x + (j + 1) * dx, y + (j + 1) * dy};
                f(i, j, step, taken);
                if (king && j != 6) {
                    for (int32_t k = 0; k + 2 < limits.kingRange - j; ++k) {
                        const Step further =
                            Move(field, owner, x, y, rank, false, dx, dy, j + 1, k + 2, limits);
                        if (further.valid == 0)
                            break;
                        f(i, j + k + 1, further, taken);
                    }
                }
                break;
            }
            if (step.valid == 0)
                break;
        }
    }
}

}  // namespace

int32_t Longest(const Board& field, Players owner, int32_t x, int32_t y, Promotions rank,
                const Limits& limits) {
    int32_t best = 0;
    ForEachCapture(field, owner, x, y, rank, limits, [&](int, int, const Step& step, Coords) {
        best = std::max(best, step.captures);
    });
    return best;
}

CaptureSummary Summarize(const Board& field, Players owner, int32_t x, int32_t y, Promotions rank,
                         const Limits& limits) {
    CaptureSummary summary;
    ForEachCapture(field, owner, x, y, rank, limits,
                   [&](int i, int column, const Step& step, Coords taken) {
                       summary.captures[i][column] = static_cast<int8_t>(step.captures);
                       if (step.captures > summary.longest) {
                           summary.longest = step.captures;
                           summary.targets = 0;
                       }
                       if (step.captures == summary.longest) {
                           summary.targets |= Board::Mask(taken.X, taken.Y);
                       }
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
