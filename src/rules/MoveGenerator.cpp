/*
 * Finds, counts and summarises one side's steps on bit masks. For a whole side, a whole-board mask
 * test decides first whether a capture exists, and only then are tokens followed one by one.
 * ForEachJump feeds recursive searches that carry their own prey and empty masks, so the
 * generator's fields stay as they were built. A taken token leaves prey but never joins empty,
 * which keeps it an obstacle that cannot be jumped twice. The longest-capture rule compares
 * lengths across tokens, so TokenSteps and Summarize, which see one token, leave it to their
 * callers.
 */
#include "rules/MoveGenerator.h"

#include <algorithm>

namespace rules {

using bits::ForEachDirection;
using bits::Nearest;
using bits::Shift;

namespace {

// Expects a single set bit; for an empty mask the result is 64, the same value as Move::NoSquare.
uint8_t BitOf(uint64_t square) {
    return static_cast<uint8_t>(std::countr_zero(square));
}

}  // namespace

CoordsList CaptureSummary::KingLandings(Coords from, Promotions rank) const {
    CoordsList landings;
    // With a longest sequence of one jump nothing follows the landing, so there is no choice to
    // offer.
    if (rank != Promotions::King || longest < 2)
        return landings;
    for (int i = 0; i < bits::Directions; ++i) {
        for (int j = 0; j < 7; ++j) {
            // Column j stands for distance j + 2: from 2/2 along offset (1, 1), column 1 is the
            // landing 5/5.
            if (captures[i][j] == longest) {
                landings.push_back(
                    {from.X + (j + 2) * Offsets[i][0], from.Y + (j + 2) * Offsets[i][1]});
            }
        }
    }
    return landings;
}

MoveGenerator MoveGenerator::After(uint64_t from, uint64_t taken, uint64_t landing) const {
    MoveGenerator next = *this;
    next.own_ = (own_ & ~from) | landing;
    // The token keeps its rank: a man landing on the last row is not crowned here.
    if (kings_ & from)
        next.kings_ = (kings_ & ~from) | landing;
    // The taken square is removed from prey_ but not added to empty_, so it still blocks later
    // jumps.
    next.prey_ = prey_ & ~taken;
    next.empty_ = (empty_ | from) & ~landing;
    return next;
}

uint64_t MoveGenerator::Movers() const {
    uint64_t movers = 0;
    // The squares with an empty neighbour along i are the empty squares moved one step the
    // other way (direction 3 − i).
    ForEachDirection([&]<int i>() {
        // A man steps only forward, whatever menBackwards says. One neighbour test serves flying
        // kings too, since they can move only if the adjacent square is empty.
        const uint64_t candidates = bits::IsBackward(side_, i) ? kings_ : own_;
        movers |= candidates & Shift<3 - i>(empty_);
    });
    return movers;
}

uint64_t MoveGenerator::Capturers() const {
    const uint64_t men = own_ & ~kings_;
    const bool flying = rules_.flyingKings;
    const uint64_t shortKings = flying ? 0 : kings_;
    // Who jumps along the side's forward directions and who along the backward ones, chosen
    // once rather than direction by direction.
    const uint64_t forward = men | shortKings;
    const uint64_t backward = (rules_.menBackwards ? men : 0) | shortKings;
    uint64_t capturers = 0;
    ForEachDirection([&]<int i>() {
        const uint64_t jumpers = bits::IsBackward(side_, i) ? backward : forward;
        // Squares whose next square along i holds prey and the one beyond it is empty.
        capturers |= jumpers & Shift<3 - i>(Shift<3 - i>(empty_) & prey_);
    });
    if (!flying)
        return capturers;
    for (uint64_t k = kings_; k; k &= k - 1) {
        // Isolates the lowest set bit, and the loop step then clears it: 10100 gives 100 and
        // leaves 10000.
        const uint64_t king = k & (~k + 1);
        ForEachDirection([&]<int i>() {
            // Only the first occupied square matters. An own or already taken token there closes
            // the diagonal even if prey stands behind it.
            const uint64_t stop = Nearest(bits::Ray(king, i) & ~empty_, i);
            if (Shift<i>(stop & prey_) & empty_)
                capturers |= king;
        });
    }
    return capturers;
}

// f(direction, taken, landing, distance) for every jump the token on square can make along i:
// a man's or short king's over the next square, a flying king's over the first token of the
// diagonal onto any empty square beyond it up to the next token, nearer landings first.
template <int i, typename F>
[[gnu::always_inline]] inline void MoveGenerator::JumpsAlong(uint64_t square, bool king,
                                                             uint64_t prey, uint64_t empty,
                                                             F&& f) const {
    if (!MayCaptureAlong(king, i))
        return;
    if (!king || !rules_.flyingKings) {
        // No prey makes taken 0, and shifting 0 gives no landing, so one test covers both
        // conditions.
        const uint64_t taken = Shift<i>(square) & prey;
        if (const uint64_t landing = Shift<i>(taken) & empty)
            f(i, taken, landing, 2);
        return;
    }
    const uint64_t ray = bits::Ray(square, i);
    const uint64_t taken = Nearest(ray & ~empty, i);
    if (!(taken & prey))
        return;
    const uint64_t beyond = bits::Ray(taken, i);
    // Counts the squares up to and including the prey. With prey on the third square this is 3, so
    // the first landing is reported at distance 4.
    int distance = bits::Count(ray & ~beyond);
    for (uint64_t left = bits::OpenRay(taken, i, ~empty) & empty; left;) {
        const uint64_t landing = Nearest(left, i);
        left &= ~landing;
        f(i, taken, landing, ++distance);
    }
}

// Passes f on as an lvalue because the same callable serves all directions.
template <typename F>
void MoveGenerator::ForEachJump(uint64_t square, bool king, uint64_t prey, uint64_t empty,
                                F&& f) const {
    ForEachDirection([&]<int i>() { JumpsAlong<i>(square, king, prey, empty, f); });
}

// Gives 0 when no jump is left. The recursion ends because each jump removes a token from prey,
// and king is passed on unchanged, so a man goes on capturing as a man.
int32_t MoveGenerator::Longest(uint64_t square, bool king, uint64_t prey, uint64_t empty) const {
    int32_t best = 0;
    // The jumping token leaves its square empty; the one it took stays as an obstacle.
    ForEachJump(square, king, prey, empty, [&](int, uint64_t taken, uint64_t landing, int) {
        best =
            std::max(best, 1 + Longest(landing, king, prey & ~taken, (empty | square) & ~landing));
    });
    return best;
}

std::pair<int32_t, uint64_t> MoveGenerator::LongestPaths(uint64_t square, bool king, uint64_t prey,
                                                         uint64_t empty) const {
    int32_t best = 0;
    uint64_t paths = 1;  // a sequence that ends here
    ForEachJump(square, king, prey, empty, [&](int, uint64_t taken, uint64_t landing, int) {
        const auto [longest, count] =
            LongestPaths(landing, king, prey & ~taken, (empty | square) & ~landing);
        // A longer branch discards the count so far, and the next test then adds its own. Branches
        // returning {0, 1}, {1, 2} and {1, 1} give best 1 with 1 path, then best 2 with 2, then 3.
        // The initial 1 survives only when there is no jump at all.
        if (longest + 1 > best) {
            best = longest + 1;
            paths = 0;
        }
        if (longest + 1 == best)
            paths += count;
    });
    return {best, paths};
}

template <int i, typename List>
void MoveGenerator::PlainAlong(uint64_t square, bool king, List& out) const {
    const uint8_t from = BitOf(square);
    if (king && rules_.flyingKings) {
        int8_t distance = 0;
        // The open squares run on without a gap from the token, so counting them nearest first
        // gives each one's true distance.
        for (uint64_t left = bits::OpenRay(square, i, ~empty_) & empty_; left;) {
            const uint64_t to = Nearest(left, i);
            left &= ~to;
            out.push_back({from, BitOf(to), Move::NoSquare, i, ++distance, 0});
        }
    } else if (king || !bits::IsBackward(side_, i)) {
        if (const uint64_t to = Shift<i>(square) & empty_)
            out.push_back({from, BitOf(to), Move::NoSquare, i, 1, 0});
    }
}

template <int i, typename List>
void MoveGenerator::JumpsInto(uint64_t square, bool king, bool follow, List& out) const {
    const uint8_t from = BitOf(square);
    JumpsAlong<i>(square, king, prey_, empty_, [&](int, uint64_t taken, uint64_t landing, int d) {
        // The count includes this jump itself, so a followed jump has at least 1 and 0 can only
        // mean that it was not followed.
        const int32_t captures =
            follow ? 1 + Longest(landing, king, prey_ & ~taken, (empty_ | square) & ~landing) : 0;
        out.push_back({from, BitOf(landing), BitOf(taken), i, static_cast<int8_t>(d),
                       static_cast<int8_t>(captures)});
    });
}

// Lists plain moves even when the token can capture; compulsory capture is not applied here.
void MoveGenerator::TokenSteps(uint64_t square, bool king, bool follow, TokenMoves& out) const {
    out.clear();
    if (square == 0)
        return;
    ForEachDirection([&]<int i>() {
        PlainAlong<i>(square, king, out);
        JumpsInto<i>(square, king, follow, out);
    });
}

// Appends to jumps without clearing it, so the winner check can gather several tokens' jumps in
// one list.
CaptureSummary MoveGenerator::Summarize(uint64_t square, bool king, SideMoves* jumps) const {
    CaptureSummary summary;
    if (square == 0)
        return summary;
    ForEachJump(square, king, prey_, empty_, [&](int i, uint64_t taken, uint64_t landing, int d) {
        const int32_t captures =
            1 + Longest(landing, king, prey_ & ~taken, (empty_ | square) & ~landing);
        // A jump covers at least two squares, so d - 2 starts at column 0.
        summary.captures[i][d - 2] = static_cast<int8_t>(captures);
        if (jumps) {
            jumps->push_back({BitOf(square), BitOf(landing), BitOf(taken), static_cast<int8_t>(i),
                              static_cast<int8_t>(d), static_cast<int8_t>(captures)});
        }
        // A longer sequence drops the earlier targets before its own is added: jumps worth 1, 2
        // and 2 leave the prey of the last two.
        if (captures > summary.longest) {
            summary.longest = captures;
            summary.targets = 0;
        }
        if (captures == summary.longest)
            summary.targets |= taken;
    });
    return summary;
}

int32_t MoveGenerator::SideSteps(SideMoves& out) const {
    if (Capturers() != 0)
        return CaptureSteps(out);
    PlainSteps(out);
    return 0;
}

void MoveGenerator::PlainSteps(SideMoves& out) const {
    out.clear();
    // The tail starts at the list's current size, so the clear must come first; out has its new
    // size only once the tail is destroyed.
    SideMoves::Tail tail(out);
    // The tokens with a plain move along each direction, worked out for the whole board once.
    std::array<uint64_t, bits::Directions> movers;
    ForEachDirection([&]<int i>() {
        movers[i] = (bits::IsBackward(side_, i) ? kings_ : own_) & Shift<3 - i>(empty_);
    });
    const uint64_t flying = rules_.flyingKings ? kings_ : 0;
    bits::ForEachSquare(movers[0] | movers[1] | movers[2] | movers[3], [&](uint64_t square) {
        if (square & flying) {
            ForEachDirection([&]<int i>() { PlainAlong<i>(square, true, tail); });
            return;
        }
        const uint8_t from = BitOf(square);
        // The masks already proved the neighbour empty, so the landing comes from adding the shift
        // without another test.
        ForEachDirection([&]<int i>() {
            if (movers[i] & square)
                tail.push_back(
                    {from, static_cast<uint8_t>(from + bits::Shifts[i]), Move::NoSquare, i, 1, 0});
        });
    });
}

int32_t MoveGenerator::CaptureSteps(SideMoves& out) const {
    out.clear();
    bits::ForEachSquare(Capturers(), [&](uint64_t square) {
        const bool king = (kings_ & square) != 0;
        // The sequences must be followed here, because the filter below compares their lengths.
        ForEachDirection([&]<int i>() { JumpsInto<i>(square, king, true, out); });
    });
    int32_t best = 0;
    for (const Move& m : out)
        best = std::max<int32_t>(best, m.captures);
    // Filtering waits until the best of all tokens is known: lengths 1, 3, 2, 3 keep both threes.
    out.KeepIf([best](const Move& m) { return m.captures == best; });
    return best;
}

uint64_t MoveGenerator::CountPlainMoves() const {
    const uint64_t shortKings = rules_.flyingKings ? 0 : kings_;
    const uint64_t men = own_ & ~kings_;
    // Kept apart by direction because two men may step onto the same square: that is two moves but
    // one bit in a merged mask.
    std::array<uint64_t, bits::Directions> landings;
    ForEachDirection([&]<int i>() {
        const uint64_t movers = bits::IsBackward(side_, i) ? shortKings : men | shortKings;
        landings[i] = Shift<i>(movers) & empty_;
    });
    uint64_t count = bits::CountAll(landings[0], landings[1], landings[2], landings[3]);
    if (!rules_.flyingKings)
        return count;
    for (uint64_t k = kings_; k; k &= k - 1) {
        const uint64_t king = k & (~k + 1);
        ForEachDirection(
            [&]<int i>() { count += bits::Count(bits::OpenRay(king, i, ~empty_) & empty_); });
    }
    return count;
}

uint64_t MoveGenerator::CountTurns() const {
    // A result with no jumps means there is no capture, so plain moves count. Without a result
    // captures are still uncertain, as a flying king alone prevents one, hence the Capturers test
    // below.
    if (const std::optional<JumpStarts> single = SingleJumps()) {
        const JumpStarts& from = *single;
        const uint64_t jumps = bits::CountAll(from[0], from[1], from[2], from[3]);
        return jumps != 0 ? jumps : CountPlainMoves();
    }
    const uint64_t capturers = Capturers();
    if (capturers == 0)
        return CountPlainMoves();
    int32_t best = 0;
    uint64_t turns = 0;
    bits::ForEachSquare(capturers, [&](uint64_t square) {
        const auto [longest, paths] = LongestPaths(square, (kings_ & square) != 0, prey_, empty_);
        // Ties add up across tokens: {2, 3}, {3, 1} and {3, 2} give 3 turns, then 1 after the
        // reset, then 3.
        if (longest > best) {
            best = longest;
            turns = 0;
        }
        if (longest == best)
            turns += paths;
    });
    return turns;
}

// Relies on every jump covering exactly two squares, which holds because SingleJumps returns early
// when the side has a flying king.
bool MoveGenerator::JumpGoesOn(const JumpStarts& over, const JumpStarts& from) const {
    const uint64_t men = own_ & ~kings_;
    uint64_t menOver = 0;
    uint64_t menLandings = 0;
    uint64_t kingLandings = 0;
    ForEachDirection([&]<int i>() {
        // Men and kings are tested apart, so a man's landing does not count as going on when only
        // a backward jump he may not make starts there.
        if (MayCaptureAlong(false, i))
            menOver |= over[i];
        menLandings |= Shift<i>(Shift<i>(from[i] & men));
        kingLandings |= Shift<i>(Shift<i>(from[i] & kings_));
    });
    // A jump goes on when its landing finds another such jump. The way back is never one: the
    // square the token left counts as taken here, and the only jump that could land there is
    // the one over the token just taken, which stays on the board.
    const uint64_t anyOver = over[0] | over[1] | over[2] | over[3];
    return ((menLandings & menOver) | (kingLandings & anyOver)) != 0;
}

void MoveGenerator::SingleJumpSteps(const JumpStarts& from, SideMoves& out) const {
    out.clear();
    SideMoves::Tail tail(out);
    bits::ForEachSquare(from[0] | from[1] | from[2] | from[3], [&](uint64_t square) {
        const uint8_t at = BitOf(square);
        ForEachDirection([&]<int i>() {
            if (from[i] & square) {
                // Distance 2 and one capture are fixed because each jump is a whole sequence. With
                // a shift of 9, a token on bit 18 takes bit 27 and lands on bit 36.
                tail.push_back({at, static_cast<uint8_t>(at + 2 * bits::Shifts[i]),
                                static_cast<uint8_t>(at + bits::Shifts[i]), i, 2, 1});
            }
        });
    });
}

}  // namespace rules
