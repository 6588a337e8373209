/*
 * Builds a match's starting state and answers queries on its board and result. Both constructors
 * end in the same setup, which leaves the marks and capture duties that the first step is checked
 * against.
 */
#include "rules/Checkers.h"

namespace rules {

// The pointer is class-wide and not owned: it must outlive its use by DoAction, which skips a null
// one.
void Checkers::SetMatchLink(MatchLink* link) {
    matchLink_ = link;
}

Checkers::Checkers(Players startPlayer, const std::vector<BoardSlot>& tokenSlots, bool clean,
                   std::optional<TokenData> selectedToken, const probe::Limits& limits)
    : Checkers(
          startPlayer,
          [&] {
              Board board;
              for (const BoardSlot& slot : tokenSlots) {
                  if (!slot.TokenRef)
                      continue;
                  // Only owner, square and rank carry over; every token starts unmarked.
                  board.Set({slot.PosX, slot.PosY, slot.TokenRef->Owner, slot.TokenRef->State,
                             Specials::None});
              }
              return board;
          }(),
          clean, selectedToken, limits) {}

Checkers::Checkers(Players startPlayer, const Board& board, bool clean,
                   std::optional<TokenData> selectedToken, const probe::Limits& limits)
    : RuleLimits(limits),
      ActivePlayer(startPlayer),
      ActiveSelection(selectedToken),
      GameField(board) {
    GameField.ClearMarks(Board::AllSquares);
    if (!clean) {
        // The move counter is still 0 here. MandatoryCapture and KingPositionBetween are filled
        // for PlayLiveStep to check the first step with.
        CheckForWinner(EmptyMoveCounter, GameField, ActivePlayer, MandatoryCapture,
                       &KingPositionBetween, RuleLimits);
    }
    CHECKERS_ASSERT_CONSISTENT(GameField);
}

GameEnd Checkers::GetWinner() const {
    return EndFor(Winner);
}

std::vector<TokenData> Checkers::GetTokenList() const {
    std::vector<TokenData> tokens;
    for (int32_t x = 1; x <= 8; ++x) {
        for (int32_t y = 1; y <= 8; ++y) {
            // At gives none for an empty square, so this test must precede the dereference.
            if (GameField.Occupied(x, y))
                tokens.push_back(*GameField.At(x, y));
        }
    }
    return tokens;
}

std::optional<TokenData> Checkers::GetTokenData(Coords Pos, const Board& gameField) {
    return gameField.At(Pos);
}

}  // namespace rules
