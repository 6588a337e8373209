#include "match/Referee.h"

#include "rules/Checkers.h"

namespace server::match {

using rules::Checkers;
using rules::Players;

namespace {

rules::GameEnd EndFor(Players winner) {
    switch (winner) {
        case Players::Player1:
            return rules::GameEnd::Player1Wins;
        case Players::Player2:
            return rules::GameEnd::Player2Wins;
        case Players::None:
            return rules::GameEnd::Draw;
        case Players::Undefined:
            break;
    }
    return rules::GameEnd::Running;
}

// The steps on the board; false when one is refused or the turn does not end with the last.
bool PlaySteps(rules::Board& board, Players side, std::span<const Step> steps,
               const rules::probe::Limits& limits, bool& captured, bool& manMoved) {
    bool mandatory = false;
    rules::CoordsList between;
    Checkers::CheckForWinner(0, board, side, mandatory, &between, limits);
    captured = mandatory;
    std::optional<rules::TokenData> selection;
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
        manMoved = selection->Rank == rules::Promotions::Normal;
        selection = played->selection;
    }
    return !selection;  // stopping in the middle of a capture is refused
}

}  // namespace

std::optional<TurnResult> ApplyTurn(const Position& position, rules::RuleSet ruleSet,
                                    std::span<const Step> steps, int emptyTurnLimit) {
    if (steps.empty())
        return std::nullopt;
    // The match's own rule set: matches of both sets are refereed at once on several threads.
    rules::probe::Limits limits = rules::probe::Limits::Of(rules::RuleSetOf(ruleSet));
    limits.emptyMoveLimit = emptyTurnLimit;
    TurnResult result{position, rules::GameEnd::Running};
    bool captured = false;
    bool manMoved = false;
    if (!PlaySteps(result.next.board, position.toMove, steps, limits, captured, manMoved))
        return std::nullopt;
    result.next.toMove = rules::Opponent(position.toMove);
    // As in the game: only a king's quiet turn counts towards the draw.
    result.next.emptyTurns = captured || manMoved ? 0 : position.emptyTurns + 1;
    bool mandatory = false;
    const Players winner = Checkers::CheckForWinner(result.next.emptyTurns, result.next.board,
                                                    result.next.toMove, mandatory, nullptr, limits);
    result.next.board.ClearMarks(rules::Board::AllSquares);
    result.end = EndFor(winner);
    return result;
}

}  // namespace server::match
