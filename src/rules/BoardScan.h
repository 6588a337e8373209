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

template <typename F>
inline void ForEachSquare(uint64_t squares, F&& f) {
    while (squares) {
        const int bit = std::countr_zero(squares);
        squares &= squares - 1;
        f(bit % 8 + 1, bit / 8 + 1);
    }
}

// Whether any token of side can start a capture.
inline bool CanCapture(const Board& board, Players side, int32_t kingRange, bool menBackwards) {
    const uint64_t own = board.Of(side);
    const uint64_t prey = board.Of(side == Players::Player1 ? Players::Player2 : Players::Player1) &
                          ~board.UsedMarks();
    const uint64_t empty = ~board.Tokens();
    const uint64_t kings = own & board.Kings();
    const uint64_t men = own & ~kings;
    const bool flying = kingRange > 1;
    for (const auto& d : Offsets) {
        uint64_t jumpers = (IsBackward(side, d[1]) && !menBackwards) ? 0 : men;
        if (!flying)
            jumpers |= kings;
        if (Step(Step(jumpers, d[0], d[1]) & prey, d[0], d[1]) & empty)
            return true;
        if (!flying)
            continue;
        for (uint64_t k = kings; k; k &= k - 1) {
            uint64_t ray = Step(k & -k, d[0], d[1]);
            while (ray & empty)
                ray = Step(ray, d[0], d[1]);
            if ((ray & prey) && (Step(ray, d[0], d[1]) & empty))
                return true;
        }
    }
    return false;
}

// Whether any token of side has a plain move.
inline bool CanMove(const Board& board, Players side) {
    const uint64_t own = board.Of(side);
    const uint64_t empty = ~board.Tokens();
    const uint64_t kings = own & board.Kings();
    for (const auto& d : Offsets) {
        const uint64_t movers = IsBackward(side, d[1]) ? kings : own;
        if (Step(movers, d[0], d[1]) & empty)
            return true;
    }
    return false;
}

}  // namespace rules::scan
