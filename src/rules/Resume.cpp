#include "rules/BoardScan.h"
#include "rules/Checkers.h"
#include "rules/Probe.h"

namespace rules {

Checkers Checkers::ResumeCapture(Players activePlayer, const Board& board, TokenData selection,
                                 const probe::Limits& limits) {
    const uint64_t taken = board.UsedMarks() & board.Tokens();
    Checkers match(activePlayer, board, true, selection, limits);
    match.GameField.MarkAll(taken, Specials::Used);
    const Coords at = selection.Position();
    const bool own = board.Occupied(at.X, at.Y) && board.OwnerAt(at.X, at.Y) == activePlayer;
    const Promotions rank = own ? board.RankAt(at.X, at.Y) : Promotions::Normal;
    const probe::CaptureSummary continuation =
        own ? probe::Summarize(match.GameField, activePlayer, at.X, at.Y, rank, limits)
            : probe::CaptureSummary{};
    if (continuation.targets == 0) {
        // Nothing left to capture from there: the saved marks cannot be trusted.
        Board plain = board;
        plain.ClearMarks(Board::AllSquares);
        return Checkers(activePlayer, plain, false, std::nullopt, limits);
    }
    match.GameField.MarkAll(continuation.targets, Specials::Target);
    match.GameField.SetState(at.X, at.Y, Specials::Source);
    match.KingPositionBetween = continuation.KingLandings(at, rank);
    match.MandatoryCapture = true;
    match.ActiveSelection = TokenData(at.X, at.Y, activePlayer, rank, Specials::Source);
    CHECKERS_ASSERT_CONSISTENT(match.GameField);
    return match;
}

void Checkers::PassTurn(Players next) {
    const uint64_t taken = GameField.UsedMarks() & GameField.Records();
    scan::ForEachSquare(taken, [&](int32_t x, int32_t y) { CleanList.push_back(x + 100 * y); });
    GameField.RemoveAll(taken);
    ClearTokenStates(GameField);
    GameField.ClearMarks(Board::AllSquares);
    ActiveSelection.reset();
    KingPositionBetween.clear();
    const Players previous = ActivePlayer;
    const Players winner = CheckForWinner(EmptyMoveCounter, GameField, next, MandatoryCapture,
                                          &KingPositionBetween, RuleLimits);
    ActivePlayer = next;
    CHECKERS_ASSERT_CONSISTENT(GameField);
    if (winner != Winner) {
        Winner = winner;
        GameWinner.Raise(winner);
    }
    if (next != previous)
        OnPlayerSwitch.Raise(next);
}

}  // namespace rules
