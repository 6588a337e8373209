#pragma once

#include <bit>
#include <cstdint>

#include "rules/Board.h"
#include "rules/Validation.h"

// Whole-board answers from the bit masks, for the checks that run after every turn. They give
// exactly what a token-by-token validation would, without building any option grid.
namespace rules::scan {

inline constexpr uint64_t ColumnA = 0x0101010101010101ULL;
inline constexpr uint64_t ColumnH = 0x8080808080808080ULL;

// Every square of b moved one step along (dx, dy); squares leaving the board drop out.
inline uint64_t Step(uint64_t b, int32_t dx, int32_t dy) {
    b &= dx > 0 ? ~ColumnH : ~ColumnA;
    const int shift = dx + 8 * dy;
    return shift > 0 ? b << shift : b >> -shift;
}

inline bool IsBackward(Players owner, int32_t dy) {
    return owner == Players::Player1 ? dy != -1 : dy != 1;
}

// Calls f(x, y) for every square of the set, column by column (X ascending, within a column Y
// ascending): the order every scan of the rules uses.
template <typename F>
inline void ForEachSquare(uint64_t squares, F&& f) {
    for (int32_t x = 1; squares && x <= 8; ++x) {
        uint64_t column = squares & (ColumnA << (x - 1));
        squares &= ~column;
        while (column) {
            f(x, std::countr_zero(column) / 8 + 1);
            column &= column - 1;
        }
    }
}

// The tokens of side that can start a capture.
inline uint64_t Capturers(const Board& board, Players side, int32_t kingRange, bool menBackwards) {
    const uint64_t own = board.Of(side);
    const uint64_t prey = board.Of(side == Players::Player1 ? Players::Player2 : Players::Player1) &
                          ~board.UsedMarks();
    const uint64_t empty = ~board.Tokens();
    const uint64_t kings = own & board.Kings();
    const uint64_t men = own & ~kings;
    const bool flying = kingRange > 1;
    uint64_t capturers = 0;
    // Unrolled, every shift is a constant.
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        const int32_t dx = Offsets[i][0];
        const int32_t dy = Offsets[i][1];
        uint64_t jumpers = (IsBackward(side, dy) && !menBackwards) ? 0 : men;
        if (!flying)
            jumpers |= kings;
        // Squares from which the next square holds prey and the one beyond is empty.
        capturers |= jumpers & Step(Step(empty, -dx, -dy) & prey, -dx, -dy);
        if (!flying)
            continue;
        for (uint64_t k = kings; k; k &= k - 1) {
            uint64_t ray = Step(k & -k, dx, dy);
            while (ray & empty)
                ray = Step(ray, dx, dy);
            if ((ray & prey) && (Step(ray, dx, dy) & empty))
                capturers |= k & -k;
        }
    }
    return capturers;
}

// Whether the token on square (one bit) can start a capture.
inline bool CanCaptureFrom(const Board& board, uint64_t square, Players side, bool king,
                           int32_t kingRange, bool menBackwards) {
    const uint64_t prey = board.Of(side == Players::Player1 ? Players::Player2 : Players::Player1) &
                          ~board.UsedMarks();
    const uint64_t empty = ~board.Tokens();
    const bool flying = king && kingRange > 1;
    uint64_t found = 0;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        const int32_t dx = Offsets[i][0];
        const int32_t dy = Offsets[i][1];
        const bool allowed = king || menBackwards || !IsBackward(side, dy);
        uint64_t ray = allowed ? Step(square, dx, dy) : 0;
        if (flying) {
            while (ray & empty)
                ray = Step(ray, dx, dy);
        }
        found |= Step(ray & prey, dx, dy) & empty;
    }
    return found != 0;
}

// The tokens of side that have a plain move.
inline uint64_t Movers(const Board& board, Players side) {
    const uint64_t own = board.Of(side);
    const uint64_t empty = ~board.Tokens();
    const uint64_t kings = own & board.Kings();
    uint64_t movers = 0;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        const uint64_t candidates = IsBackward(side, Offsets[i][1]) ? kings : own;
        movers |= candidates & Step(empty, -Offsets[i][0], -Offsets[i][1]);
    }
    return movers;
}

}  // namespace rules::scan
