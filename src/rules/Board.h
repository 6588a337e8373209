#pragma once

#include <cassert>
#include <cstdint>
#include <optional>

#include "rules/Types.h"

namespace rules {

// What a Board holds: one bit mask per side, placeholders, kings and each mark. A board read
// from elsewhere comes back through Board::FromMasks and is checked with IsConsistent.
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
    static constexpr Board FromMasks(const BoardMasks& masks) {
        Board board;
        board.m_ = masks;
        return board;
    }
    const BoardMasks& Masks() const { return m_; }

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
            m_.player1 |= m;
        } else if (token.Owner == Players::Player2) {
            m_.player2 |= m;
        } else {
            m_.placeholders |= m;
        }
        if (token.Rank == Promotions::King)
            m_.kings |= m;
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
        if (m_.player1 & m)
            return Players::Player1;
        if (m_.player2 & m)
            return Players::Player2;
        return Players::None;
    }
    Specials StateAt(int32_t x, int32_t y) const {
        const uint64_t m = Mask(x, y);
        if (m_.used & m)
            return Specials::Used;
        if (m_.source & m)
            return Specials::Source;
        if (m_.target & m)
            return Specials::Target;
        return Specials::None;
    }
    bool IsKingAt(int32_t x, int32_t y) const { return (m_.kings & Mask(x, y)) != 0; }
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
    uint64_t Player1() const { return m_.player1; }
    uint64_t Player2() const { return m_.player2; }
    uint64_t Of(Players p) const {
        return p == Players::Player1 ? m_.player1 : p == Players::Player2 ? m_.player2 : 0;
    }
    uint64_t Tokens() const { return m_.player1 | m_.player2; }
    uint64_t Records() const { return m_.player1 | m_.player2 | m_.placeholders; }
    uint64_t Placeholders() const { return m_.placeholders; }
    uint64_t Kings() const { return m_.kings; }
    uint64_t UsedMarks() const { return m_.used; }
    uint64_t SourceMarks() const { return m_.source; }
    uint64_t TargetMarks() const { return m_.target; }
    void ClearMarks(uint64_t squares) {
        m_.used &= ~squares;
        m_.source &= ~squares;
        m_.target &= ~squares;
    }
    // Gives every record on these squares this mark (squares without a record stay empty).
    void MarkAll(uint64_t squares, Specials state) {
        squares &= Records();
        ClearMarks(squares);
        Mark(squares, state);
    }
    // Removes every record on these squares.
    void RemoveAll(uint64_t squares) {
        m_.player1 &= ~squares;
        m_.player2 &= ~squares;
        m_.placeholders &= ~squares;
        m_.kings &= ~squares;
        ClearMarks(squares);
    }

    // The last step of a turn: the token on from stands on to (a king when king), the tokens
    // marked Used and every placeholder leave the board, and no mark is left (marks only ever
    // sit on records). Gives the squares of the tokens taken. Always inline: it is most of an
    // offered step, which the computer and the counting play inline millions of times.
    [[gnu::always_inline]] uint64_t EndTurn(uint64_t from, uint64_t to, Players owner, bool king) {
        const uint64_t taken = m_.used & Records() & ~to;
        const uint64_t gone = taken | from | to;
        m_.player1 &= ~gone;
        m_.player2 &= ~gone;
        m_.kings &= ~gone;
        m_.placeholders = 0;
        m_.used = m_.source = m_.target = 0;
        if (owner == Players::Player1)
            m_.player1 |= to;
        if (owner == Players::Player2)
            m_.player2 |= to;
        if (king && (owner == Players::Player1 || owner == Players::Player2))
            m_.kings |= to;
        return taken;
    }

    // Whether the masks describe a board play can reach: the sides disjoint, placeholders on
    // no token, kings only on tokens, marks only on records and at most one per square, and
    // nothing on a light square. Every step asserts it in builds that check (see
    // CHECKERS_ASSERT_CONSISTENT).
    bool IsConsistent() const {
        const uint64_t marks = m_.used | m_.source | m_.target;
        const uint64_t twoMarks =
            (m_.used & m_.source) | (m_.used & m_.target) | (m_.source & m_.target);
        const uint64_t anything = Records() | m_.kings | marks;
        return (m_.player1 & m_.player2) == 0 && (m_.placeholders & Tokens()) == 0 &&
               (m_.kings & ~Tokens()) == 0 && (marks & ~Records()) == 0 && twoMarks == 0 &&
               (anything & ~DarkSquares) == 0;
    }

    bool operator==(const Board&) const = default;

  private:
    void Mark(uint64_t m, Specials state) {
        if (state == Specials::Used)
            m_.used |= m;
        if (state == Specials::Source)
            m_.source |= m;
        if (state == Specials::Target)
            m_.target |= m;
    }

    BoardMasks m_;
};

}  // namespace rules

// Checks a board after a step in debug and sanitizer builds; like assert, it is compiled out
// under NDEBUG, so release builds pay nothing.
#define CHECKERS_ASSERT_CONSISTENT(board) assert((board).IsConsistent())
