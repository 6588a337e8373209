#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "rules/Bitboard.h"
#include "rules/Board.h"
#include "rules/CoordsList.h"
#include "rules/Limits.h"
#include "rules/Types.h"

namespace rules {

// What the generator needs of a rule set: a king flies along the whole diagonal (any king range
// above 1; the board's longest diagonal is 7), and whether a man captures backwards.
struct MoveRules {
    bool flyingKings = true;
    bool menBackwards = true;

    static constexpr MoveRules Of(const probe::Limits& limits) {
        return {limits.kingRange > 1, limits.menBackwards};
    }
    bool operator==(const MoveRules&) const = default;
};

// One step of one token: a plain move, or one jump of a capture sequence. Trivial, so that the
// lists that hold them cost nothing until filled.
struct Move {
    uint8_t from;  // bit of the square, as in Board
    uint8_t to;
    uint8_t taken;     // the token jumped, NoSquare for a plain move
    int8_t direction;  // index into Offsets
    int8_t distance;   // squares from `from` to `to`
    // Tokens taken by the longest sequence this jump starts (0 for a plain move, and for a jump
    // whose sequence was not followed).
    int8_t captures;

    static constexpr uint8_t NoSquare = 64;
    bool IsCapture() const { return taken != NoSquare; }
    Coords From() const { return {(from & 7) + 1, (from >> 3) + 1}; }
    Coords To() const { return {(to & 7) + 1, (to >> 3) + 1}; }
};

// The masks that decide which steps a side has: what a list of steps was found on.
struct PositionKey {
    uint64_t player1 = 0;
    uint64_t player2 = 0;
    uint64_t kings = 0;
    uint64_t used = 0;

    static PositionKey Of(const Board& board) {
        return {board.Player1(), board.Player2(), board.Kings(), board.UsedMarks()};
    }
    // Without branches: the step compares a key for every offer it plays.
    [[gnu::always_inline]] bool operator==(const PositionKey& o) const {
        return ((player1 ^ o.player1) | (player2 ^ o.player2) | (kings ^ o.kings) |
                (used ^ o.used)) == 0;
    }
};

// Steps found on one position, held inline so that finding them never allocates. 28 cover one
// token (4 directions, at most 7 squares each); 128 cover a side, since a step is fixed by its
// landing and its direction.
template <int Capacity>
class MoveList {
  public:
    int size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Move& operator[](int index) const { return moves_[index]; }
    const Move* begin() const { return moves_.data(); }
    const Move* end() const { return moves_.data() + size_; }
    void clear() { size_ = 0; }
    void push_back(const Move& move) { moves_[size_++] = move; }

    // Appends through a pointer of its own and stores the size once, when it goes: a Move is
    // bytes, which the compiler must assume may overwrite the size, so push_back reloads and
    // stores it for every move.
    class Tail {
      public:
        explicit Tail(MoveList& list) : list_(list), at_(list.moves_.data() + list.size_) {}
        Tail(const Tail&) = delete;
        Tail& operator=(const Tail&) = delete;
        ~Tail() { list_.size_ = static_cast<int>(at_ - list_.moves_.data()); }
        void push_back(const Move& move) { *at_++ = move; }

      private:
        MoveList& list_;
        Move* at_;
    };
    // Keeps only the moves for which keep(move) holds, in their order.
    template <typename Keep>
    void KeepIf(Keep&& keep) {
        int kept = 0;
        for (int k = 0; k < size_; ++k) {
            if (keep(moves_[k]))
                moves_[kept++] = moves_[k];
        }
        size_ = kept;
    }

  private:
    std::array<Move, Capacity> moves_;
    int size_ = 0;
};

using TokenMoves = MoveList<28>;
using SideMoves = MoveList<128>;

// A step as the generator offered it, with what it was found on: it stands in for working out
// the token's capture sequences again when the step checked is exactly this one.
struct MoveOffer {
    PositionKey key;
    MoveRules rules;
    Players side = Players::None;
    Move move{};
    // The step starts one of the token's longest capture sequences.
    bool longest = false;
};

// What a token's capture sequences come to, for the winner check and the step.
struct CaptureSummary {
    int32_t longest = 0;
    uint64_t targets = 0;  // first tokens taken by the longest sequences
    // Captures of the jump landing in direction i at distance column + 2 (0: none).
    std::array<std::array<int8_t, 7>, 4> captures{};

    // Landings of the first jump from which a longest sequence goes on, direction by direction;
    // empty for a man.
    CoordsList KingLandings(Coords from, Promotions rank) const;
};

// Every step of one side on one position, from whole-board masks: plain moves and the start of
// every capture sequence by shifts, a flying king's diagonal by a ray table, and capture
// sequences followed jump by jump on masks alone (a taken token stays on the board as an
// obstacle until the turn ends). The longest-capture rule is applied here, so a side's list
// holds exactly the steps the rules allow.
class MoveGenerator {
  public:
    MoveGenerator(const Board& board, Players side, const probe::Limits& limits)
        : MoveGenerator(board, side, MoveRules::Of(limits)) {}
    MoveGenerator(const Board& board, Players side, MoveRules rules)
        : side_(side),
          rules_(rules),
          own_(board.Of(side)),
          kings_(board.Of(side) & board.Kings()),
          prey_(board.Of(Opponent(side)) & ~board.UsedMarks()),
          empty_(bits::Dark & ~board.Tokens()) {}

    // The same side once the token on from has jumped taken and stands on landing.
    MoveGenerator After(uint64_t from, uint64_t taken, uint64_t landing) const;

    // Tokens of the side with a plain move, and those that can start a capture.
    uint64_t Movers() const;
    uint64_t Capturers() const;
    // Whether the token on square has any step.
    bool CanStep(uint64_t square) const { return ((Movers() | Capturers()) & square) != 0; }

    // Every step of the token on square, direction by direction, plain moves before jumps and
    // nearer landings first. follow = work out each jump's longest sequence (else captures 0).
    void TokenSteps(uint64_t square, bool king, bool follow, TokenMoves& out) const;
    // The token's capture sequences in short; each first jump, with the length of its longest
    // sequence, also goes into jumps when given (in the order TokenSteps lists them).
    CaptureSummary Summarize(uint64_t square, bool king, SideMoves* jumps = nullptr) const;
    // The steps the side may start its turn with, token by token in board order: under
    // compulsory capture only the first jumps of its longest sequences. Gives the length of
    // those (0 when the side has no capture).
    int32_t SideSteps(SideMoves& out) const;
    // The same when the winner check has told already whether the side must capture: its plain
    // moves, or the first jumps of its longest sequences (giving their length).
    void PlainSteps(SideMoves& out) const;
    int32_t CaptureSteps(SideMoves& out) const;
    // The side's complete turns, counted without playing them: each longest capture sequence
    // (every landing a king may choose) or each plain move is one.
    uint64_t CountTurns() const;

    // The squares the side's jumps start from, direction by direction.
    using JumpStarts = std::array<uint64_t, bits::Directions>;
    // The side's jumps, found for the whole board at once, when every capture sequence it has
    // is a single jump (or it has none): then each jump is a whole turn and one of the longest.
    // None when a jump could go on or a flying king stands on the board: those sequences are
    // followed one by one. Inline, as most positions have no capture at all.
    std::optional<JumpStarts> SingleJumps() const {
        if (rules_.flyingKings && kings_ != 0)
            return std::nullopt;
        // Without flying kings every token jumps over its neighbour: the squares from which a
        // jump along i finds prey and an empty square beyond it, for the whole board.
        JumpStarts over;
        bits::ForEachDirection(
            [&]<int i>() { over[i] = bits::Shift<3 - i>(bits::Shift<3 - i>(empty_) & prey_); });
        const uint64_t men = own_ & ~kings_;
        const uint64_t menBackwards = rules_.menBackwards ? men : 0;
        JumpStarts from;
        bits::ForEachDirection([&]<int i>() {
            from[i] = ((bits::IsBackward(side_, i) ? menBackwards : men) | kings_) & over[i];
        });
        if ((from[0] | from[1] | from[2] | from[3]) != 0 && JumpGoesOn(over, from))
            return std::nullopt;
        return from;
    }
    // Those jumps as steps, token by token in board order as CaptureSteps lists them.
    void SingleJumpSteps(const JumpStarts& from, SideMoves& out) const;

    Players Side() const { return side_; }
    MoveRules Rules() const { return rules_; }

  private:
    template <typename F>
    void ForEachJump(uint64_t square, bool king, uint64_t prey, uint64_t empty, F&& f) const;
    template <int i, typename F>
    void JumpsAlong(uint64_t square, bool king, uint64_t prey, uint64_t empty, F&& f) const;
    template <int i, typename List>
    void PlainAlong(uint64_t square, bool king, List& out) const;
    template <int i, typename List>
    void JumpsInto(uint64_t square, bool king, bool follow, List& out) const;
    bool MayCaptureAlong(bool king, int i) const {
        return king || rules_.menBackwards || !bits::IsBackward(side_, i);
    }
    int32_t Longest(uint64_t square, bool king, uint64_t prey, uint64_t empty) const;
    // The length of the longest sequence and how many step sequences reach it.
    std::pair<int32_t, uint64_t> LongestPaths(uint64_t square, bool king, uint64_t prey,
                                              uint64_t empty) const;
    uint64_t CountPlainMoves() const;
    // Whether a jump starting on from (by direction) lands where another jump starts.
    bool JumpGoesOn(const JumpStarts& over, const JumpStarts& from) const;

    Players side_;
    MoveRules rules_;
    uint64_t own_ = 0;
    uint64_t kings_ = 0;  // the side's kings
    uint64_t prey_ = 0;   // opposing tokens not taken yet
    uint64_t empty_ = 0;  // dark squares without a token
};

}  // namespace rules
