#pragma once

#include <array>
#include <cstdint>

#include "rules/Board.h"
#include "rules/BoardScan.h"
#include "rules/CoordsList.h"
#include "rules/Limits.h"
#include "rules/Types.h"
#include "rules/Validation.h"

// The arithmetic of one token's steps without any lists or grids: what the validation records
// are built from, and what the step and the winner check ask when they only need lengths.
namespace rules::probe {

struct Step {
    int32_t valid = 0;     // 1 when the step is legal
    bool capture = false;  // it jumps a token
    int32_t captures = 0;  // 1 + the longest continuation; 0 unless a capture followed up
};

inline bool IsBackward(Players owner, int32_t dy) {
    return owner == Players::Player1 ? dy != -1 : dy != 1;
}

// The grid after the token on from jumps taken and lands on landing, the taken token marked Used.
inline Board AfterJump(const Board& field, Players owner, Promotions rank, Coords from,
                       Coords taken, Coords landing) {
    Board next = field;
    next.Remove(from.X, from.Y);
    next.Set({landing.X, landing.Y, owner, rank, Specials::None});
    next.SetState(taken.X, taken.Y, Specials::Used);
    return next;
}

// What a capturing token sees, as masks: the tokens it may still take (opposing, not yet Used)
// and the empty squares. Used tokens stay on the board until the turn ends and block the way.
struct Walk {
    uint64_t prey = 0;
    uint64_t empty = 0;
    Players owner = Players::None;
    bool king = false;
    bool menBackwards = true;
    int32_t range = 1;  // how far the token looks for prey
    int32_t kingRange = 7;

    Walk(const Board& field, Players side, Promotions rank, const Limits& limits)
        : prey(field.Of(Opponent(side)) & ~field.UsedMarks()),
          empty(~field.Tokens()),
          owner(side),
          king(rank == Promotions::King),
          menBackwards(limits.menBackwards),
          range(rank == Promotions::King ? limits.kingRange : 1),
          kingRange(limits.kingRange) {}
    // The same after the token on from jumps taken and lands on landing.
    Walk After(uint64_t from, uint64_t taken, uint64_t landing) const {
        Walk next = *this;
        next.prey &= ~taken;
        next.empty = (empty | from) & ~landing;
        return next;
    }
};

// Visits every step of the token on square in the order of the option grid, direction by
// direction: pass(direction, distance) for each empty square it walks over (a king up to its range,
// a man one square, whichever way it faces), then, when the first occupied square is prey,
// jump(direction, landing distance, landing square, taken square) for each empty square beyond
// it (a king's up to its range).
template <typename Pass, typename Jump>
inline void ForEachStep(uint64_t square, const Walk& walk, Pass&& pass, Jump&& jump) {
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        const int32_t dx = Offsets[i][0];
        const int32_t dy = Offsets[i][1];
        if (!walk.king && !walk.menBackwards && IsBackward(walk.owner, dy))
            continue;
        uint64_t taken = scan::Step(square, dx, dy);
        int32_t distance = 1;
        while (taken & walk.empty) {
            pass(i, distance);
            if (distance == walk.range)
                break;
            taken = scan::Step(taken, dx, dy);
            ++distance;
        }
        if (!(taken & walk.prey))
            continue;
        uint64_t landing = scan::Step(taken, dx, dy) & walk.empty;
        for (int32_t far = distance + 1; landing; ++far) {
            jump(i, far, landing, taken);
            if (!walk.king || far + 1 > walk.kingRange)
                break;
            landing = scan::Step(landing, dx, dy) & walk.empty;
        }
    }
}

// The length of the longest capture sequence of the token on square.
int32_t LongestFrom(uint64_t square, const Walk& walk);

// One step along (dx, dy): the square at distance offset examined, landing offset2 beyond it.
// quick = do not follow the capture.
inline Step Move(const Board& field, Players owner, int32_t px, int32_t py, Promotions rank,
                 bool quick, int32_t dx, int32_t dy, int32_t offset, int32_t offset2,
                 const Limits& limits) {
    Step step;
    const int32_t sx = px + offset * dx;
    const int32_t sy = py + offset * dy;
    if (!Board::OnBoard(sx, sy))
        return step;
    const bool man = rank == Promotions::Normal;
    const bool backward = IsBackward(owner, dy);
    const uint64_t s = Board::Mask(sx, sy);
    if (!(field.Tokens() & s)) {
        if (man && backward)
            return step;
        step.valid = 1;
        return step;
    }
    if ((field.Of(owner) & s) || (field.UsedMarks() & s))
        return step;
    const int32_t lx = px + (offset + offset2) * dx;
    const int32_t ly = py + (offset + offset2) * dy;
    if (!Board::OnBoard(lx, ly) || field.Occupied(lx, ly))
        return step;
    if (man && backward && !limits.menBackwards)
        return step;
    for (int32_t d = offset + 1; d < offset + offset2; ++d) {
        if (field.Occupied(px + d * dx, py + d * dy))
            return step;
    }
    step.valid = 1;
    step.capture = true;
    if (quick)
        return step;
    const uint64_t landing = Board::Mask(lx, ly);
    step.captures =
        1 + LongestFrom(landing,
                        Walk(field, owner, rank, limits).After(Board::Mask(px, py), s, landing));
    return step;
}

// What a token's full validation says about its captures, without the option records.
struct CaptureSummary {
    int32_t longest = 0;
    uint64_t targets = 0;  // first tokens taken by the longest sequences
    // Captures of the option landing in direction i at distance column + 2 (0: none).
    std::array<std::array<int8_t, 7>, 4> captures{};

    // Landings after the first capture from which a longest sequence goes on, direction by
    // direction; empty for a man.
    CoordsList KingLandings(Coords from, Promotions rank) const;
};

CaptureSummary Summarize(const Board& field, Players owner, int32_t x, int32_t y, Promotions rank,
                         const Limits& limits);
CaptureSummary Summarize(uint64_t square, const Walk& walk);

}  // namespace rules::probe
