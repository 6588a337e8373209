/*
 * Lists complete turns by a depth-first search over the board. LegalTurns stops early when the
 * game is decided, otherwise picks the squares to start from and hands each to Walk, which plays
 * one step at a time and recurses while the turn goes on. Walk appends finished paths to the
 * caller's list through a reference, so that list must outlive it.
 */
#include "LegalTurns.h"

#include <bit>

#include "rules/BoardScan.h"
#include "rules/Checkers.h"

namespace loadgen {

using rules::Checkers;
using server::match::Step;

namespace {

// The load's matches are played in the Brazilian queue.
const rules::probe::Limits kLimits =
    rules::probe::Limits::Of(rules::RuleSetOf(rules::RuleSet::Brazilian));

struct Walk {
    rules::Players side;
    bool mandatory;
    std::vector<Step> path;
    std::vector<std::vector<Step>>& out;

    // Every landing is tried on its own copies of board and between, so one branch's captures do
    // not show up in the next.
    void From(const rules::Board& board, const rules::TokenData& selection,
              const rules::CoordsList& between) {
        const auto result =
            Checkers::ValidateMoves({board, selection.Owner, selection.PosX, selection.PosY},
                                    selection.Rank, false, 0, kLimits);
        const rules::OptionGrid& grid = *result.Options;
        // Each set bit is a landing cell, and cells &= cells - 1 clears the lowest: binary 1010
        // visits cell 1, then cell 3.
        for (uint32_t cells = grid.Present(); cells; cells &= cells - 1) {
            const int cell = std::countr_zero(cells);
            const auto landing = grid.Landing(cell / rules::OptionGrid::MaxColumns,
                                              cell % rules::OptionGrid::MaxColumns);
            rules::Board next = board;
            rules::CoordsList nextBetween = between;
            const auto played = Checkers::PlayStep(next, selection, landing,
                                                   {.limits = kLimits,
                                                    .mandatoryCapture = mandatory,
                                                    .quiet = true,
                                                    .landings = &nextBetween,
                                                    .offeredBy = &grid});
            if (!played)
                continue;
            path.push_back({selection.Position(), landing});
            // A selection in the result means the turn continues from there. A capture of two
            // steps is therefore added once, with both steps, and not as its first step alone.
            if (played->selection)
                From(next, *played->selection, nextBetween);
            else
                out.push_back(path);
            // Balances the push, so the path again holds just the steps leading to this square.
            path.pop_back();
        }
    }
};

}  // namespace

std::vector<std::vector<Step>> LegalTurns(const server::match::Position& position) {
    rules::Board board = position.board;
    bool mandatory = false;
    rules::CoordsList between;
    std::vector<std::vector<Step>> turns;
    // This must run before the start squares are chosen, because mandatory and between are passed
    // to it first and used afterwards.
    if (Checkers::CheckForWinner(0, board, position.toMove, mandatory, &between, kLimits) !=
        rules::Players::Undefined)
        return turns;
    Walk walk{position.toMove, mandatory, {}, turns};
    const uint64_t own =
        board.Of(position.toMove) &
        (mandatory ? board.SourceMarks() : rules::scan::Movers(board, position.toMove));
    rules::scan::ForEachSquare(
        own, [&](int32_t x, int32_t y) { walk.From(board, *board.At(x, y), between); });
    return turns;
}

}  // namespace loadgen
