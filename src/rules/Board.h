#pragma once

#include <cstdint>
#include <optional>

#include "rules/Types.h"

namespace rules {

// The 8×8 grid of token records as a handful of bit masks, one bit per square (bit
// (X − 1) + 8 × (Y − 1)). Copying it is a few words and never allocates, which is what lets the
// computer probe millions of positions. A square holds no record, a placeholder record (owner
// None, counts as empty) or a token of Player1 or Player2 with its rank and capture mark.
class Board {
  public:
    static constexpr uint64_t AllSquares = ~uint64_t{0};

    constexpr Board() = default;

    // The start of a match: Player2's 12 men on rows 1 to 3, Player1's on rows 6 to 8.
    static Board Initial();

    static constexpr bool OnBoard(int32_t x, int32_t y) {
        return x >= 1 && x <= 8 && y >= 1 && y <= 8;
    }
    static constexpr int Bit(int32_t x, int32_t y) { return (x - 1) + 8 * (y - 1); }
    static constexpr uint64_t Mask(int32_t x, int32_t y) { return uint64_t{1} << Bit(x, y); }

    // The record on a square, or none for an empty square or a square off the board.
    std::optional<TokenData> At(int32_t x, int32_t y) const;
    std::optional<TokenData> At(Coords c) const { return At(c.X, c.Y); }

    // Stores a record on its own square (PosX, PosY); an owner other than Player1 or Player2
    // makes it a placeholder.
    void Set(const TokenData& token);
    void Remove(int32_t x, int32_t y);
    void Clear() { *this = Board(); }

    // A token of Player1 or Player2 stands there (placeholders do not count).
    bool Occupied(int32_t x, int32_t y) const { return (Tokens() & Mask(x, y)) != 0; }
    bool HasRecord(int32_t x, int32_t y) const { return (Records() & Mask(x, y)) != 0; }
    Players OwnerAt(int32_t x, int32_t y) const;
    Specials StateAt(int32_t x, int32_t y) const;
    bool IsKingAt(int32_t x, int32_t y) const { return (kings_ & Mask(x, y)) != 0; }
    // Changes the mark of the record there; nothing happens on a square without a record.
    void SetState(int32_t x, int32_t y, Specials state);
    void SetRank(int32_t x, int32_t y, Promotions rank);

    uint64_t Player1() const { return player1_; }
    uint64_t Player2() const { return player2_; }
    uint64_t Of(Players p) const {
        return p == Players::Player1 ? player1_ : p == Players::Player2 ? player2_ : 0;
    }
    uint64_t Tokens() const { return player1_ | player2_; }
    uint64_t Records() const { return player1_ | player2_ | placeholders_; }
    uint64_t Placeholders() const { return placeholders_; }
    uint64_t Kings() const { return kings_; }
    uint64_t UsedMarks() const { return used_; }
    uint64_t SourceMarks() const { return source_; }
    uint64_t TargetMarks() const { return target_; }
    void ClearMarks(uint64_t squares) {
        used_ &= ~squares;
        source_ &= ~squares;
        target_ &= ~squares;
    }
    // Removes every record on these squares.
    void RemoveAll(uint64_t squares);

    bool operator==(const Board&) const = default;

  private:
    uint64_t player1_ = 0;
    uint64_t player2_ = 0;
    uint64_t placeholders_ = 0;
    uint64_t kings_ = 0;
    uint64_t used_ = 0;
    uint64_t source_ = 0;
    uint64_t target_ = 0;
};

}  // namespace rules
