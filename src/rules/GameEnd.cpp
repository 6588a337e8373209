#include <bit>

#include "engine/Log.h"
#include "rules/BoardScan.h"
#include "rules/Checkers.h"
#include "rules/Probe.h"

namespace rules {

Players Checkers::CheckForWinner(int32_t emptyMoveCounter, Board& gameField, Players activePlayer,
                                 bool& MandatoryCapture, CoordsList* BetweenPositions,
                                 const probe::Limits& limits) {
    if (emptyMoveCounter >= limits.emptyMoveLimit)
        return Players::None;

    const uint64_t capturers =
        scan::Capturers(gameField, activePlayer, limits.kingRange, limits.menBackwards);
    if (capturers == 0) {
        // Without a capture nothing is marked; only whether a plain move exists matters.
        MandatoryCapture = false;
        return scan::Movers(gameField, activePlayer) ? Players::Undefined : Opponent(activePlayer);
    }

    int32_t best = 0;
    uint64_t targets = 0;
    uint64_t sources = 0;
    std::optional<CoordsList> landings;
    // Tokens that cannot capture add nothing to the lists.
    scan::ForEachSquare(capturers, [&](int32_t x, int32_t y) {
        const Promotions rank = gameField.RankAt(x, y);
        const probe::CaptureSummary summary =
            probe::Summarize(gameField, activePlayer, x, y, rank, limits);
        const uint64_t square = Board::Mask(x, y);
        if (summary.longest > best) {
            best = summary.longest;
            targets = summary.targets;
            sources = square;
            if (BetweenPositions)
                landings = summary.KingLandings({x, y}, rank);
        } else if (summary.longest == best) {
            targets |= summary.targets;
            sources |= square;
            if (!landings) {
                engine::Log::Error("Failed to add options");
            } else {
                for (Coords c : summary.KingLandings({x, y}, rank)) {
                    if (!landings->contains(c))
                        landings->push_back(c);
                }
            }
        }
    });
    // A capture exists, so best > 0 and the side can move.
    gameField.MarkAll(targets & gameField.Tokens(), Specials::Target);
    gameField.MarkAll(sources & gameField.Tokens(), Specials::Source);
    if (BetweenPositions)
        *BetweenPositions = landings.value_or(CoordsList{});
    MandatoryCapture = true;
    return Players::Undefined;
}

}  // namespace rules
