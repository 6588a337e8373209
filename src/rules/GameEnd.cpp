#include <bit>

#include "engine/Log.h"
#include "rules/Bitboard.h"
#include "rules/Checkers.h"
#include "rules/MoveGenerator.h"

namespace rules {

namespace {

// Every capture of the side is a single jump: all of them are longest, every prey they jump is
// a target, and no king has landings to choose from.
void MarkSingleJumps(const MoveGenerator& generator, const MoveGenerator::JumpStarts& from,
                     Board& gameField, CoordsList& landings, SideMoves* firstSteps) {
    uint64_t targets = 0;
    bits::ForEachDirection([&]<int i>() { targets |= bits::Shift<i>(from[i]); });
    if (firstSteps)
        generator.SingleJumpSteps(from, *firstSteps);
    gameField.MarkAll(targets & gameField.Tokens(), Specials::Target);
    gameField.MarkAll((from[0] | from[1] | from[2] | from[3]) & gameField.Tokens(),
                      Specials::Source);
    landings.clear();
}

}  // namespace

Players Checkers::CheckForWinner(int32_t emptyMoveCounter, Board& gameField, Players activePlayer,
                                 bool& MandatoryCapture, CoordsList* BetweenPositions,
                                 const probe::Limits& limits, SideMoves* firstSteps) {
    if (firstSteps)
        firstSteps->clear();
    if (emptyMoveCounter >= limits.emptyMoveLimit)
        return Players::None;

    const MoveGenerator generator(gameField, activePlayer, limits);
    // Without a landing list, ties between capturers are reported below: the long way then.
    const std::optional<MoveGenerator::JumpStarts> single =
        BetweenPositions ? generator.SingleJumps() : std::nullopt;
    const uint64_t capturers =
        single ? (*single)[0] | (*single)[1] | (*single)[2] | (*single)[3] : generator.Capturers();
    if (capturers == 0) {
        // Without a capture nothing is marked; only whether a plain move exists matters (the
        // side's plain moves, when asked for, tell it as well as the movers' mask).
        MandatoryCapture = false;
        if (firstSteps)
            generator.PlainSteps(*firstSteps);
        const bool moves = firstSteps ? !firstSteps->empty() : generator.Movers() != 0;
        return moves ? Players::Undefined : Opponent(activePlayer);
    }
    if (single) {
        MarkSingleJumps(generator, *single, gameField, *BetweenPositions, firstSteps);
        MandatoryCapture = true;
        return Players::Undefined;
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
