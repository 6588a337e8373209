#pragma once

#include <cstdint>
#include <optional>

#include "rules/CoordsList.h"
#include "rules/Limits.h"
#include "rules/MoveGenerator.h"
#include "rules/Types.h"
#include "rules/Validation.h"

namespace rules {

// How one step on a grid is checked. The rule set has no default: a forgotten one would
// silently play the game's own rules on a server thread.
struct StepOptions {
    const probe::Limits& limits;
    // The side to move must capture (its obligations are marked on the grid).
    bool mandatoryCapture = false;
    // Probing: refusals stay out of the log.
    bool quiet = false;
    // Where a king's capture in progress may land next (empty: anywhere); the apply step
    // rewrites it when the capture goes on. None: no such list is kept.
    CoordsList* landings = nullptr;
    // The step as the move generator offered it, when the caller has it: an offer of this very
    // step, token and position stands in for working out the token's capture sequences again
    // (any other offer is ignored).
    const MoveOffer* offeredBy = nullptr;
    // When given and a capture goes on: the token's next jumps, each with the captures of the
    // longest sequence it starts, as MoveGenerator::Summarize lists them. The step finds them
    // anyway, so whoever plays the sequence on need not look for them again.
    SideMoves* continuations = nullptr;
};

// A step the rules accept on its grid, ready to be applied to it.
struct CheckedStep {
    TokenData from;
    Coords to;
    // The token the step takes, when it captures.
    std::optional<Coords> captured;
    // The captures of the longest sequence the step starts, when the generator offered it and
    // worked that out (0: not known).
    int32_t sequence = 0;
};

// What an applied step did to its grid.
struct StepResult {
    // Spelled out so that the step can build its result in place (std::in_place) with every
    // compiler: building an aggregate from parentheses is not supported everywhere yet.
    StepResult(TokenData moved, std::optional<TokenData> selection, uint64_t taken,
               bool quietKingStep)
        : moved(moved), selection(selection), taken(taken), quietKingStep(quietKingStep) {}

    // The moved token's record on its landing (crowned when the turn ended on the far row).
    TokenData moved;
    // The token that must go on capturing; none when the step ended the turn.
    std::optional<TokenData> selection;
    // When the turn ended: the squares of the tokens it took off the board.
    uint64_t taken = 0;
    // A king's step without capture, the only kind that counts towards the draw.
    bool quietKingStep = false;

    bool TurnEnded() const { return !selection; }
};

}  // namespace rules
