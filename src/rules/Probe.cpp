#include "rules/Probe.h"

#include "rules/BoardScan.h"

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

// A man only ever jumps an adjacent token: the same test as a step, straight on the masks.
// f(direction, captures, taken square) for every capture it can start.
template <typename F>
void ForEachManCapture(const Board& field, Players owner, int32_t x, int32_t y,
                       const Limits& limits, F&& f) {
    const uint64_t square = Board::Mask(x, y);
    const uint64_t prey = field.Of(Opponent(owner)) & ~field.UsedMarks();
    const uint64_t empty = ~field.Tokens();
    for (int i = 0; i < 4; ++i) {
        const int32_t dx = Offsets[i][0];
        const int32_t dy = Offsets[i][1];
        if (!limits.menBackwards && IsBackward(owner, dy))
            continue;
        const uint64_t taken = scan::Step(square, dx, dy) & prey;
        if (!taken || !(scan::Step(taken, dx, dy) & empty))
            continue;
        const Coords over{x + dx, y + dy};
        const Coords landing{x + 2 * dx, y + 2 * dy};
        const Board next = AfterJump(field, owner, Promotions::Normal, {x, y}, over, landing);
        f(i, 1 + Longest(next, owner, landing.X, landing.Y, Promotions::Normal, limits), over);
    }
}

}  // namespace

int32_t Longest(const Board& field, Players owner, int32_t x, int32_t y, Promotions rank,
                const Limits& limits) {
    int32_t best = 0;
    if (rank == Promotions::Normal) {
        ForEachManCapture(field, owner, x, y, limits,
                          [&](int, int32_t captures, Coords) { best = std::max(best, captures); });
        return best;
    }
    ForEachCapture(field, owner, x, y, rank, limits, [&](int, int, const Step& step, Coords) {
        best = std::max(best, step.captures);
    });
    return best;
}

CaptureSummary Summarize(const Board& field, Players owner, int32_t x, int32_t y, Promotions rank,
                         const Limits& limits) {
    CaptureSummary summary;
    const auto record = [&](int i, int column, int32_t captures, Coords taken) {
        summary.captures[i][column] = static_cast<int8_t>(captures);
        if (captures > summary.longest) {
            summary.longest = captures;
            summary.targets = 0;
        }
        if (captures == summary.longest)
            summary.targets |= Board::Mask(taken.X, taken.Y);
    };
    if (rank == Promotions::Normal) {
        ForEachManCapture(field, owner, x, y, limits, [&](int i, int32_t captures, Coords taken) {
            record(i, 0, captures, taken);
        });
    } else {
        ForEachCapture(field, owner, x, y, rank, limits,
                       [&](int i, int column, const Step& step, Coords taken) {
                           record(i, column, step.captures, taken);
                       });
    }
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
