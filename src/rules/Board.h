#pragma once

#include <cassert>
#include <cstdint>
#include <optional>

#include "rules/Types.h"

namespace rules {

// A board's bit masks as they stand, for storing a board and for checking one read from
// elsewhere (Board::FromMasks, Board::IsConsistent).
struct BoardMasks {
    uint64_t player1 = 0;
    uint64_t player2 = 0;
    uint64_t placeholders = 0;
    uint64_t kings = 0;
    uint64_t used = 0;
    uint64_t source = 0;
    uint64_t target = 0;
    bool operator==(const BoardMasks&) const = default;
};

// The 8×8 grid of token records as a handful of bit masks, one bit per square (bit
// (X − 1) + 8 × (Y − 1)). Copying it is a few words and never allocates, which is what lets the
// computer probe millions of positions. A square holds no record, a placeholder record (owner
// None, counts as empty) or a token of Player1 or Player2 with its rank and capture mark.
class Board {
  public:
    static constexpr uint64_t AllSquares = ~uint64_t{0};
    // The squares play uses: the dark ones, X + Y even (A1 is dark).
    static constexpr uint64_t DarkSquares = 0xAA55AA55AA55AA55;

    constexpr Board() = default;

    // The start of a match: Player2's 12 men on rows 1 to 3, Player1's on rows 6 to 8.
    static Board Initial();
    // The board of exactly these masks, consistent or not.
    static constexpr Board FromMasks(const BoardMasks& m) {
        Board board;
        board.player1_ = m.player1;
        board.player2_ = m.player2;
        board.placeholders_ = m.placeholders;
        board.kings_ = m.kings;
        board.used_ = m.used;
        board.source_ = m.source;
        board.target_ = m.target;
        return board;
    }
    BoardMasks Masks() const {
        return {player1_, player2_, placeholders_, kings_, used_, source_, target_};
    }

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
    // Gives every record on these squares this mark (squares without a record stay empty).
    void MarkAll(uint64_t squares, Specials state) {
        squares &= Records();
        ClearMarks(squares);
        Mark(squares, state);
    }
    // Removes every record on these squares.
    void RemoveAll(uint64_t squares) {
        player1_ &= ~squares;
        player2_ &= ~squares;
        placeholders_ &= ~squares;
        kings_ &= ~squares;
        ClearMarks(squares);
    }

    // Whether the masks describe a board play can reach: the sides disjoint, placeholders on
    // no token, kings only on tokens, marks only on records and at most one per square, and
    // nothing on a light square. Every step asserts it in builds that check (see
    // CHECKERS_ASSERT_CONSISTENT).
    bool IsConsistent() const {
        const uint64_t marks = used_ | source_ | target_;
        const uint64_t twoMarks = (used_ & source_) | (used_ & target_) | (source_ & target_);
        const uint64_t anything = Records() | kings_ | marks;
        return (player1_ & player2_) == 0 && (placeholders_ & Tokens()) == 0 &&
               (kings_ & ~Tokens()) == 0 && (marks & ~Records()) == 0 && twoMarks == 0 &&
               (anything & ~DarkSquares) == 0;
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

// Checks a board after a step in debug and sanitizer builds; like assert, it is compiled out
// under NDEBUG, so release builds pay nothing.
#define CHECKERS_ASSERT_CONSISTENT(board) assert((board).IsConsistent())
