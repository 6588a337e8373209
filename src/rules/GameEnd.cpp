#include <bit>

#include "engine/Log.h"
#include "rules/BoardScan.h"
#include "rules/Checkers.h"
#include "rules/RuleSet.h"

namespace rules {

Players Checkers::CheckForWinner(int32_t emptyMoveCounter, Board& gameField, Players activePlayer,
                                 bool& MandatoryCapture, CoordsList* BetweenPositions) {
    if (emptyMoveCounter >= EmptyMoveCounterLimit)
        return Players::None;

    const RulesData& rules = RulesData::Instance();
    const int32_t kingRange = rules.GetMaximumKingJumpsForActiveRuleSet();
    if (!scan::CanCapture(gameField, activePlayer, kingRange, rules.CanManCaptureBackwards())) {
        // Without a capture nothing is marked; only whether a plain move exists matters.
        MandatoryCapture = false;
        return scan::CanMove(gameField, activePlayer) ? Players::Undefined : Opponent(activePlayer);
    }

    int32_t best = 0;
    uint64_t targets = 0;
    uint64_t sources = 0;
    std::optional<CoordsList> landings;
    const auto squares = [](const CoordsList& list) {
        uint64_t mask = 0;
        for (Coords c : list)
            mask |= Board::Mask(c.X, c.Y);
        return mask;
    };
    for (int32_t x = 1; x <= 8; ++x) {
        for (int32_t y = 1; y <= 8; ++y) {
            if (gameField.OwnerAt(x, y) != activePlayer)
                continue;
            const TokenData token = *gameField.At(x, y);
            const ValidationResult result =
                ValidateMoves({gameField, activePlayer, x, y}, token.Rank, false, 0);
            if (result.Captures > best) {
                best = result.Captures;
                targets = squares(result.Targets);
                sources = squares(result.Sources);
                if (BetweenPositions)
                    landings = FilterOptions(token, result.Options);
            } else if (result.Captures > 0 && result.Captures == best) {
                targets |= squares(result.Targets);
                sources |= squares(result.Sources);
                if (!landings) {
                    engine::Log::Error("Failed to add options");
                } else {
                    for (Coords c : FilterOptions(token, result.Options)) {
                        if (!landings->contains(c))
                            landings->push_back(c);
                    }
                }
            }
        }
    }
    // A capture exists, so best > 0 and the side can move.
    scan::ForEachSquare(targets, [&](int32_t x, int32_t y) {
        if (gameField.Occupied(x, y))
            gameField.SetState(x, y, Specials::Target);
    });
    scan::ForEachSquare(sources, [&](int32_t x, int32_t y) {
        if (gameField.Occupied(x, y))
            gameField.SetState(x, y, Specials::Source);
    });
    if (BetweenPositions)
        *BetweenPositions = landings.value_or(CoordsList{});
    MandatoryCapture = true;
    return Players::Undefined;
}

}  // namespace rules
