#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "rules/Types.h"

// The whole-board arithmetic of the rules: one bit per square, bit (X − 1) + 8 × (Y − 1) as in
// Board, so a diagonal step of every token at once is one shift. Direction i is the one of
// Offsets[i]: 0 = (−1, +1), 1 = (−1, −1), 2 = (+1, +1), 3 = (+1, −1).
namespace rules {

// The four diagonal directions as (dX, dY), in the order every scan visits them.
inline constexpr std::array<std::array<int32_t, 2>, 4> Offsets{
    {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}}};

}  // namespace rules

namespace rules::bits {

inline constexpr uint64_t ColumnA = 0x0101010101010101ULL;
inline constexpr uint64_t ColumnH = 0x8080808080808080ULL;
// The squares play uses: X + Y even (A1 is dark).
inline constexpr uint64_t Dark = 0xAA55AA55AA55AA55ULL;
inline constexpr uint64_t Row1 = 0xFFULL;
inline constexpr uint64_t Row8 = 0xFFULL << 56;

inline constexpr int Directions = 4;
// dX + 8 × dY of each direction.
inline constexpr std::array<int, Directions> Shifts{7, -9, 9, -7};

constexpr uint64_t SquareOf(int32_t x, int32_t y) {
    return uint64_t{1} << ((x - 1) + 8 * (y - 1));
}
constexpr int32_t XOf(uint64_t square) {
    return std::countr_zero(square) % 8 + 1;
}
constexpr int32_t YOf(uint64_t square) {
    return std::countr_zero(square) / 8 + 1;
}
constexpr Coords CoordsOf(uint64_t square) {
    return {XOf(square), YOf(square)};
}

// The number of squares in b. Inline arithmetic rather than std::popcount, which a build for
// the baseline x86-64 turns into a library call.
constexpr int Count(uint64_t b) {
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((b * 0x0101010101010101ULL) >> 56);
}

// The number of squares in four sets of dark squares together, for little more than one Count:
// the partial sums stay within their fields (at most 8 per four bits, 32 per byte, 128 in all).
constexpr int CountAll(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    const auto fours = [](uint64_t x) {
        x = x - ((x >> 1) & 0x5555555555555555ULL);
        return (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    };
    const auto bytes = [](uint64_t x) {
        return (x & 0x0F0F0F0F0F0F0F0FULL) + ((x >> 4) & 0x0F0F0F0F0F0F0F0FULL);
    };
    const uint64_t sum = bytes(fours(a) + fours(b)) + bytes(fours(c) + fours(d));
    return static_cast<int>((sum * 0x0101010101010101ULL) >> 56);
}

// Every square of b moved one step along direction i; squares leaving the board drop out.
template <int i>
constexpr uint64_t Shift(uint64_t b) {
    b &= i < 2 ? ~ColumnA : ~ColumnH;
    return Shifts[i] > 0 ? b << Shifts[i] : b >> -Shifts[i];
}
constexpr uint64_t Shift(uint64_t b, int i) {
    switch (i) {
        case 0:
            return Shift<0>(b);
        case 1:
            return Shift<1>(b);
        case 2:
            return Shift<2>(b);
        default:
            return Shift<3>(b);
    }
}

// The squares from each square along each direction to the edge, the square itself excluded:
// what a flying king sees before anything stands in its way.
inline constexpr auto Rays = [] {
    std::array<std::array<uint64_t, Directions>, 64> rays{};
    for (int bit = 0; bit < 64; ++bit) {
        for (int i = 0; i < Directions; ++i) {
            for (uint64_t s = Shift(uint64_t{1} << bit, i); s; s = Shift(s, i))
                rays[bit][i] |= s;
        }
    }
    return rays;
}();

constexpr uint64_t Ray(uint64_t square, int i) {
    return Rays[std::countr_zero(square)][i];
}

// The square of b nearest along direction i to where its ray starts (0 when b is empty): the
// directions that shift up meet the lowest bit first, the others the highest.
constexpr uint64_t Nearest(uint64_t b, int i) {
    return Shifts[i] > 0 ? b & (~b + 1) : std::bit_floor(b);
}

// The squares a ray from square along i reaches up to and including its first square in
// blockers: the open part of a flying king's diagonal, and what stops it.
constexpr uint64_t OpenRay(uint64_t square, int i, uint64_t blockers) {
    const uint64_t ray = Ray(square, i);
    const uint64_t stop = Nearest(ray & blockers, i);
    return stop ? ray & ~Ray(stop, i) : ray;
}

// Whether direction i leads a man of owner backwards (away from the row it is crowned on).
constexpr bool IsBackward(Players owner, int i) {
    return owner == Players::Player1 ? Shifts[i] > 0 : Shifts[i] < 0;
}

// The row a man of owner is crowned on (none for a record without a side).
constexpr uint64_t CrownRow(Players owner) {
    return owner == Players::Player1 ? Row1 : owner == Players::Player2 ? Row8 : 0;
}

// Calls f.template operator()<i>() for the four directions in order, so that every shift in the
// body is a constant.
template <typename F>
inline void ForEachDirection(F&& f) {
    f.template operator()<0>();
    f.template operator()<1>();
    f.template operator()<2>();
    f.template operator()<3>();
}

// The board mirrored on its A1-H8 diagonal: the bit of (X, Y) moves to the bit of (Y, X), so
// that the set bits of the result, lowest first, run column by column.
constexpr uint64_t Transposed(uint64_t b) {
    uint64_t t = 0x0F0F0F0F00000000ULL & (b ^ (b << 28));
    b ^= t ^ (t >> 28);
    t = 0x3333000033330000ULL & (b ^ (b << 14));
    b ^= t ^ (t >> 14);
    t = 0x5500550055005500ULL & (b ^ (b << 7));
    return b ^ t ^ (t >> 7);
}

// Calls f(square) for every square of the set, column by column (X ascending, within a column Y
// ascending): the order every scan of the rules uses. Walked on the mirrored set, which costs
// a few operations once instead of a pass per column.
template <typename F>
inline void ForEachSquare(uint64_t squares, F&& f) {
    for (uint64_t mirrored = Transposed(squares); mirrored; mirrored &= mirrored - 1) {
        const int bit = std::countr_zero(mirrored);
        f(uint64_t{1} << ((bit & 7) * 8 + (bit >> 3)));
    }
}

}  // namespace rules::bits
