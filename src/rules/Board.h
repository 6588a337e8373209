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
    std::optional<TokenData> At(int32_t x, int32_t y) const {
        if (!OnBoard(x, y) || !HasRecord(x, y))
            return std::nullopt;
        return TokenData(x, y, OwnerAt(x, y), RankAt(x, y), StateAt(x, y));
    }
    std::optional<TokenData> At(Coords c) const { return At(c.X, c.Y); }

    // Stores a record on its own square (PosX, PosY); an owner other than Player1 or Player2
    // makes it a placeholder.
    void Set(const TokenData& token) {
        if (!OnBoard(token.PosX, token.PosY))
            return;
        const uint64_t m = Mask(token.PosX, token.PosY);
        RemoveAll(m);
        if (token.Owner == Players::Player1) {
            player1_ |= m;
        } else if (token.Owner == Players::Player2) {
            player2_ |= m;
        } else {
            placeholders_ |= m;
        }
        if (token.Rank == Promotions::King)
            kings_ |= m;
        Mark(m, token.State);
    }
    void Remove(int32_t x, int32_t y) {
        if (OnBoard(x, y))
            RemoveAll(Mask(x, y));
    }

    // A token of Player1 or Player2 stands there (placeholders do not count).
    bool Occupied(int32_t x, int32_t y) const { return (Tokens() & Mask(x, y)) != 0; }
    bool HasRecord(int32_t x, int32_t y) const { return (Records() & Mask(x, y)) != 0; }
    Players OwnerAt(int32_t x, int32_t y) const {
        const uint64_t m = Mask(x, y);
        if (player1_ & m)
            return Players::Player1;
        if (player2_ & m)
            return Players::Player2;
        return Players::None;
    }
    Specials StateAt(int32_t x, int32_t y) const {
        const uint64_t m = Mask(x, y);
        if (used_ & m)
            return Specials::Used;
        if (source_ & m)
            return Specials::Source;
        if (target_ & m)
            return Specials::Target;
        return Specials::None;
    }
    bool IsKingAt(int32_t x, int32_t y) const { return (kings_ & Mask(x, y)) != 0; }
    Promotions RankAt(int32_t x, int32_t y) const {
        return IsKingAt(x, y) ? Promotions::King : Promotions::Normal;
    }
    // Changes the mark of the record there; nothing happens on a square without a record.
    void SetState(int32_t x, int32_t y, Specials state) {
        if (!OnBoard(x, y) || !HasRecord(x, y))
            return;
        const uint64_t m = Mask(x, y);
        ClearMarks(m);
        Mark(m, state);
    }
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
    void RemoveAll(uint64_t squares) {
        player1_ &= ~squares;
        player2_ &= ~squares;
        placeholders_ &= ~squares;
        kings_ &= ~squares;
        ClearMarks(squares);
    }

    bool operator==(const Board&) const = default;

  private:
    void Mark(uint64_t m, Specials state) {
        if (state == Specials::Used)
            used_ |= m;
        if (state == Specials::Source)
            source_ |= m;
        if (state == Specials::Target)
            target_ |= m;
    }

    uint64_t player1_ = 0;
    uint64_t player2_ = 0;
    uint64_t placeholders_ = 0;
    uint64_t kings_ = 0;
    uint64_t used_ = 0;
    uint64_t source_ = 0;
    uint64_t target_ = 0;
};

}  // namespace rules
