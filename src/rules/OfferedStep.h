#pragma once

#include <optional>

#include "rules/Bitboard.h"
#include "rules/Board.h"
#include "rules/MoveGenerator.h"
#include "rules/Step.h"
#include "rules/Types.h"

// The step's path for a plain move or a single jump the generator offered, inline in its
// callers: the computer and the counting play millions of them, and a call with its result
// built in memory cost them about a seventh of all their work.
namespace rules::detail {

// Whether a generator's square bit is the square c (a square off the board never is).
constexpr bool IsSquare(uint8_t bit, Coords c) {
    return c.X - 1 == (bit & 7) && c.Y - 1 == (bit >> 3);
}

// Whether the move generator offered exactly this step on exactly this position, and it is what
// the turn asks for (a capture that starts a longest sequence under compulsory capture, else a
// plain move): then the generator has checked everything the step would. Compared on the
// generator's own square bits, as the computer and the counting play millions of offers.
[[gnu::always_inline]] inline bool Offers(const MoveOffer* offer, const Board& field,
                                          const TokenData& s, Coords t,
                                          const StepOptions& options) {
    if (!offer)
        return false;
    const Move& m = offer->move;
    return IsSquare(m.from, s.Position()) && IsSquare(m.to, t) && offer->side == s.Owner &&
           m.IsCapture() == options.mandatoryCapture &&
           (!options.mandatoryCapture || offer->longest) && offer->key == PositionKey::Of(field) &&
           (((field.Kings() >> m.from) & 1) != 0) == (s.Rank == Promotions::King) &&
           offer->rules == MoveRules::Of(options.limits);
}

// An offered capture still has to take a token the turn marked, and a king land where the
// capture in progress allows.
[[gnu::always_inline]] inline bool OffersCapture(const Board& field, const TokenData& s, Coords t,
                                                 const StepOptions& options) {
    if (!options.mandatoryCapture || !Offers(options.offeredBy, field, s, t, options))
        return false;
    const uint64_t taken = uint64_t{1} << options.offeredBy->move.taken;
    const CoordsList* landings = options.landings;
    return (field.TargetMarks() & taken) && !(s.Rank == Promotions::King && landings &&
                                              !landings->empty() && !landings->contains(t));
}

// The step that ends the turn on t: a man on the far row is crowned, the tokens taken leave the
// board and no mark is left. Results are built where the caller receives them (a returned
// prvalue), which spares clearing and copying them.
[[gnu::always_inline]] inline std::optional<StepResult> FinishTurn(Board& gameField,
                                                                   const TokenData& s, Coords t) {
    const bool king = s.Rank == Promotions::King;
    const uint64_t to = Board::Mask(t.X, t.Y);
    const bool crowned = !king && (to & bits::CrownRow(s.Owner)) != 0;
    const uint64_t taken =
        gameField.EndTurn(Board::Mask(s.PosX, s.PosY), to, s.Owner, king || crowned);
    CHECKERS_ASSERT_CONSISTENT(gameField);
    // Only a king's quiet step counts towards the draw: a man's step can never be undone, so it
    // resets the count as a capture does (and a crowning is a man's step).
    return std::optional<StepResult>(
        std::in_place,
        TokenData(t.X, t.Y, s.Owner, king || crowned ? Promotions::King : Promotions::Normal,
                  Specials::None),
        std::nullopt, taken, taken == 0 && king);
}

// An offered jump that is its own longest sequence: the token it takes is marked Used, as any
// capture's is, and the turn ends on the landing.
[[gnu::always_inline]] inline std::optional<StepResult> FinishSingleJump(
    Board& gameField, const TokenData& s, Coords t, const StepOptions& options) {
    gameField.MarkAll(uint64_t{1} << options.offeredBy->move.taken, Specials::Used);
    return FinishTurn(gameField, s, t);
}

// Every step but an offered plain move or single jump.
[[gnu::noinline]] std::optional<StepResult> PlayChecked(Board& gameField,
                                                        const TokenData& selection, Coords target,
                                                        const StepOptions& options);

}  // namespace rules::detail
