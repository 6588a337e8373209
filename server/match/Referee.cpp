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
    rules::ActionConfig config{side, std::nullopt, 0, Players::Undefined};
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i > 0 && !config.ActiveSelection)
            return false;  // a step after the turn ended
        if (!config.ActiveSelection) {
            config.ActiveSelection =
                Checkers::DoSelect(steps[i].from, board, mandatory, side, true, false, limits);
            if (!config.ActiveSelection)
                return false;
        } else if (config.ActiveSelection->Position() != steps[i].from) {
            return false;  // a capture goes on only from its landing square
        }
        const auto rank = config.ActiveSelection->Rank;
        const auto moved = Checkers::DoAction(steps[i].to, board, nullptr, mandatory, config,
                                              &between, true, limits);
        if (!moved)
            return false;
        manMoved = rank == rules::Promotions::Normal;
    }
    return !config.ActiveSelection;  // stopping in the middle of a capture is refused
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
