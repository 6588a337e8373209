#include "rules/Turn.h"

#include <bit>

#include "rules/Checkers.h"
#include "rules/Limits.h"
#include "rules/TurnWalk.h"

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

// Writes down the steps of every complete turn.
class TurnLister {
  public:
    void Enter(const Move& move) { path_.push_back({move.From(), move.To()}); }
    void Leave() { path_.pop_back(); }
    void TurnEnded(const WalkNode&) { turns_.push_back(path_); }

    std::vector<std::vector<TurnStep>> Take() { return std::move(turns_); }

  private:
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
    WalkNode node{position.board, position.toMove, false, {}};
    SideMoves first;
    Checkers::CheckForWinner(0, node.board, node.toMove, node.mandatoryCapture, &node.between,
                             limits, &first);
    TurnLister lister;
    WalkTurns(node, first, limits, lister);
    return lister.Take();
}

}  // namespace rules
