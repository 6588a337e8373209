#include <bit>

#include "engine/Log.h"
#include "rules/Bitboard.h"
#include "rules/Checkers.h"
#include "rules/MoveGenerator.h"

namespace rules {

Players Checkers::CheckForWinner(int32_t emptyMoveCounter, Board& gameField, Players activePlayer,
                                 bool& MandatoryCapture, CoordsList* BetweenPositions,
                                 const probe::Limits& limits, SideMoves* firstSteps) {
    if (firstSteps)
        firstSteps->clear();
    if (emptyMoveCounter >= limits.emptyMoveLimit)
        return Players::None;

    const MoveGenerator generator(gameField, activePlayer, limits);
    const uint64_t capturers = generator.Capturers();
    if (capturers == 0) {
        // Without a capture nothing is marked; only whether a plain move exists matters (the
        // side's plain moves, when asked for, tell it as well as the movers' mask).
        MandatoryCapture = false;
        if (firstSteps)
            generator.PlainSteps(*firstSteps);
        const bool moves = firstSteps ? !firstSteps->empty() : generator.Movers() != 0;
        return moves ? Players::Undefined : Opponent(activePlayer);
    }

    int32_t best = 0;
    uint64_t targets = 0;
    uint64_t sources = 0;
    std::optional<CoordsList> landings;
    // Tokens that cannot capture add nothing to the lists.
    bits::ForEachSquare(capturers, [&](uint64_t square) {
        const Coords at = bits::CoordsOf(square);
        const bool king = (gameField.Kings() & square) != 0;
        const Promotions rank = king ? Promotions::King : Promotions::Normal;
        const CaptureSummary summary = generator.Summarize(square, king, firstSteps);
        if (summary.longest > best) {
            best = summary.longest;
            targets = summary.targets;
            sources = square;
            if (BetweenPositions)
                landings = summary.KingLandings(at, rank);
        } else if (summary.longest == best) {
            targets |= summary.targets;
            sources |= square;
            if (!landings) {
                engine::Log::Error("Failed to add options");
            } else {
                for (Coords c : summary.KingLandings(at, rank)) {
                    if (!landings->contains(c))
                        landings->push_back(c);
                }
            }
        }
    });
    // A capture exists, so best > 0 and the side can move: only the first jumps of its longest
    // sequences are steps it may start with.
    if (firstSteps)
        firstSteps->KeepIf([best](const Move& m) { return m.captures == best; });
    gameField.MarkAll(targets & gameField.Tokens(), Specials::Target);
    gameField.MarkAll(sources & gameField.Tokens(), Specials::Source);
    if (BetweenPositions)
        *BetweenPositions = landings.value_or(CoordsList{});
    MandatoryCapture = true;
    return Players::Undefined;
}

}  // namespace rules
