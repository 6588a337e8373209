#include "rules/Turn.h"

#include <bit>

#include "rules/BoardScan.h"
#include "rules/Checkers.h"
#include "rules/Limits.h"

namespace rules {
namespace {

// The match's own rule set: matches of both sets are checked at once on several threads.
probe::Limits LimitsOf(RuleSet ruleSet, int emptyTurnLimit) {
    probe::Limits limits = probe::Limits::Of(RuleSetOf(ruleSet));
    limits.emptyMoveLimit = emptyTurnLimit;
    return limits;
}

// The steps on the board; false when one is refused or the turn does not end with the last.
bool PlaySteps(Board& board, Players side, std::span<const TurnStep> steps,
               const probe::Limits& limits, bool& captured, bool& manMoved) {
    bool mandatory = false;
    CoordsList between;
    Checkers::CheckForWinner(0, board, side, mandatory, &between, limits);
    captured = mandatory;
    std::optional<TokenData> selection;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i > 0 && !selection)
            return false;  // a step after the turn ended
        if (!selection) {
            selection =
                Checkers::DoSelect(steps[i].from, board, mandatory, side, true, false, limits);
            if (!selection)
                return false;
        } else if (selection->Position() != steps[i].from) {
            return false;  // a capture goes on only from its landing square
        }
        const auto played = Checkers::PlayStep(
            board, *selection, steps[i].to,
            {.limits = limits, .mandatoryCapture = mandatory, .quiet = true, .landings = &between});
        if (!played)
            return false;
        manMoved = selection->Rank == Promotions::Normal;
        selection = played->selection;
    }
    return !selection;  // stopping in the middle of a capture is refused
}

// Walks every step sequence of one token to the end of its turn.
class TurnLister {
  public:
    TurnLister(const probe::Limits& limits, bool mandatory)
        : limits_(limits), mandatory_(mandatory) {}

    void From(const Board& board, const CoordsList& between, const TokenData& selection) {
        const auto result =
            Checkers::ValidateMoves({board, selection.Owner, selection.PosX, selection.PosY},
                                    selection.Rank, false, 0, limits_);
        const OptionGrid& grid = *result.Options;
        for (uint32_t cells = grid.Present(); cells; cells &= cells - 1) {
            const int cell = std::countr_zero(cells);
            const Coords landing =
                grid.Landing(cell / OptionGrid::MaxColumns, cell % OptionGrid::MaxColumns);
            Board next = board;
            CoordsList nextBetween = between;
            const auto played = Checkers::PlayStep(next, selection, landing,
                                                   {.limits = limits_,
                                                    .mandatoryCapture = mandatory_,
                                                    .quiet = true,
                                                    .landings = &nextBetween,
                                                    .offeredBy = &grid});
            if (!played)
                continue;
            path_.push_back({selection.Position(), landing});
            if (played->selection)
                From(next, nextBetween, *played->selection);
            else
                turns_.push_back(path_);
            path_.pop_back();
        }
    }

    std::vector<std::vector<TurnStep>> Take() { return std::move(turns_); }

  private:
    probe::Limits limits_;
    bool mandatory_;
    std::vector<TurnStep> path_;
    std::vector<std::vector<TurnStep>> turns_;
};

}  // namespace

std::optional<TurnResult> ApplyTurn(const TurnPosition& position, RuleSet ruleSet,
                                    std::span<const TurnStep> steps, int emptyTurnLimit) {
    if (steps.empty())
        return std::nullopt;
    const probe::Limits limits = LimitsOf(ruleSet, emptyTurnLimit);
    TurnResult result{position, GameEnd::Running};
    bool captured = false;
    bool manMoved = false;
    if (!PlaySteps(result.next.board, position.toMove, steps, limits, captured, manMoved))
        return std::nullopt;
    result.next.toMove = Opponent(position.toMove);
    // Only a king's quiet turn counts towards the draw.
    result.next.emptyTurns = captured || manMoved ? 0 : position.emptyTurns + 1;
    bool mandatory = false;
    CoordsList between;  // without it the winner check cannot list equal captures
    const Players winner = Checkers::CheckForWinner(
        result.next.emptyTurns, result.next.board, result.next.toMove, mandatory, &between, limits);
    result.next.board.ClearMarks(Board::AllSquares);
    result.end = EndFor(winner);
    return result;
}

std::vector<std::vector<TurnStep>> LegalTurns(const TurnPosition& position, RuleSet ruleSet) {
    const probe::Limits limits = probe::Limits::Of(RuleSetOf(ruleSet));
    Board board = position.board;
    bool mandatory = false;
    CoordsList between;
    Checkers::CheckForWinner(0, board, position.toMove, mandatory, &between, limits);
    TurnLister lister(limits, mandatory);
    const uint64_t own = board.Of(position.toMove) &
                         (mandatory ? board.SourceMarks() : scan::Movers(board, position.toMove));
    scan::ForEachSquare(
        own, [&](int32_t x, int32_t y) { lister.From(board, between, *board.At(x, y)); });
    return lister.Take();
}

}  // namespace rules
