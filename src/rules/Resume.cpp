/*
 * A match can be picked up in the middle of a capture, and a turn can be handed over with its
 * jumped tokens cleared away. Both rest on the Used, Target and Source marks of the grid.
 */
#include "rules/Bitboard.h"
#include "rules/Checkers.h"
#include "rules/MoveGenerator.h"

namespace rules {

Checkers Checkers::ResumeCapture(Players activePlayer, const Board& board, TokenData selection,
                                 const probe::Limits& limits) {
    // Marks on empty squares drop out here; the rest go onto the match's grid before the generator
    // reads it.
    const uint64_t taken = board.UsedMarks() & board.Tokens();
    Checkers match(activePlayer, board, true, selection, limits);
    match.GameField.MarkAll(taken, Specials::Used);
    const Coords at = selection.Position();
    // Owner and rank come from the board, not from selection; an empty or foreign square leaves
    // the summary empty and takes the fallback below.
    const bool own = board.Occupied(at.X, at.Y) && board.OwnerAt(at.X, at.Y) == activePlayer;
    const Promotions rank = own ? board.RankAt(at.X, at.Y) : Promotions::Normal;
    const CaptureSummary continuation =
        own ? MoveGenerator(match.GameField, activePlayer, limits)
                  .Summarize(Board::Mask(at.X, at.Y), rank == Promotions::King)
            : CaptureSummary{};
    if (continuation.targets == 0) {
        // Nothing left to capture from there: the saved marks cannot be trusted.
        Board plain = board;
        plain.ClearMarks(Board::AllSquares);
        return Checkers(activePlayer, plain, false, std::nullopt, limits);
    }
    match.GameField.MarkAll(continuation.targets, Specials::Target);
    // While capture is compulsory, DoSelect accepts only a token marked Source.
    match.GameField.SetState(at.X, at.Y, Specials::Source);
    match.KingPositionBetween = continuation.KingLandings(at, rank);
    match.MandatoryCapture = true;
    match.ActiveSelection = TokenData(at.X, at.Y, activePlayer, rank, Specials::Source);
    CHECKERS_ASSERT_CONSISTENT(match.GameField);
    return match;
}

void Checkers::PassTurn(Players next) {
    const uint64_t taken = GameField.UsedMarks() & GameField.Records();
    bits::ForEachSquare(taken, [&](uint64_t square) {
        // Column and row are packed into one number, so (3, 4) becomes 403. The squares are
        // collected before RemoveAll empties them.
        CleanList.push_back(bits::XOf(square) + 100 * bits::YOf(square));
    });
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
    // Winner and ActivePlayer are already updated when the events are raised, and an unchanged
    // winner or player raises none.
    if (winner != Winner) {
        Winner = winner;
        GameWinner.Raise(winner);
    }
    if (next != previous)
        OnPlayerSwitch.Raise(next);
}

}  // namespace rules
