#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/Event.h"
#include "rules/Board.h"
#include "rules/CoordsList.h"
#include "rules/Limits.h"
#include "rules/MatchLink.h"
#include "rules/OfferedStep.h"
#include "rules/Step.h"
#include "rules/Types.h"
#include "rules/Validation.h"
#include "settings/Storage.h"

namespace rules {

// A token of the board view as the rules need it.
struct BoardToken {
    Players Owner = Players::None;
    int32_t PosX = 0;
    int32_t PosY = 0;
    Promotions State = Promotions::Normal;
};

// A square of the board view and the token standing on it, if any.
struct BoardSlot {
    int32_t PosX = 0;
    int32_t PosY = 0;
    std::optional<BoardToken> TokenRef;
};

// The rules engine of one match. Every operation exists on the live match (raising the
// class-wide events) and as a static operation on a grid passed in, which the computer uses on
// copies; Virtual marks such probing and silences the step's log lines. The static operations
// take the rule set as limits and touch no shared state, so threads may run them side by side
// on different grids.
class Checkers {
  public:
    using Players = rules::Players;
    using Promotions = rules::Promotions;
    using Specials = rules::Specials;
    using GameEnd = rules::GameEnd;
    using Coords = rules::Coords;
    using TokenData = rules::TokenData;
    using ValidationConfig = rules::ValidationConfig;
    using ValidationResult = rules::ValidationResult;
    using ValidationOption = rules::ValidationOption;
    using TokenInfo = rules::TokenInfo;

    static constexpr const std::array<std::array<int32_t, 2>, 4>& Offsets = rules::Offsets;
    // Completed steps without capture or crowning that draw the game's own match; the session
    // sets it from the settings store when a match starts (see probe::Limits::Active).
    static inline int32_t EmptyMoveCounterLimit = settings::Storage::DEFAULT_EMPTY_MOVE_LIMIT;

    // After every successful step, including those in the middle of a multiple capture.
    static inline engine::Event<> TurnEnd;
    // When the winner changes, with the new value (None for a draw).
    static inline engine::Event<Players> GameWinner;
    // When the turn passes, with the new side to move.
    static inline engine::Event<Players> OnPlayerSwitch;

    // The online match told of the local player's winning step; none when offline.
    static void SetMatchLink(MatchLink* link);

    // A match from the board view's slots under the given rules. clean = false resumes a game:
    // the side to move's obligations are marked as after a completed turn.
    Checkers(Players startPlayer, const std::vector<BoardSlot>& tokenSlots, bool clean,
             std::optional<TokenData> selectedToken,
             const probe::Limits& limits = probe::Limits::Active());
    Checkers(Players startPlayer, const Board& board, bool clean,
             std::optional<TokenData> selectedToken,
             const probe::Limits& limits = probe::Limits::Active());

    // A turn saved in the middle of a multiple capture: the tokens taken so far keep their Used
    // mark and only the selected token's continuation is marked. When the selection cannot go
    // on capturing, the match resumes as after a completed step (clean = false, no selection).
    static Checkers ResumeCapture(Players activePlayer, const Board& board, TokenData selection,
                                  const probe::Limits& limits);

    Players GetActivePlayer() const { return ActivePlayer; }
    std::optional<TokenData> GetSelection() const { return ActiveSelection; }
    bool HasSelection() const { return ActiveSelection.has_value(); }
    void ResetSelection() { ActiveSelection.reset(); }
    bool HasMandatoryCapture() const { return MandatoryCapture; }
    GameEnd GetWinner() const;
    const Board& GetBoard() const { return GameField; }
    // The rules this match is played under.
    const probe::Limits& GetLimits() const { return RuleLimits; }
    std::vector<TokenData> GetTokenList() const;
    void SetActiveP2() { ActivePlayer = Players::Player2; }
    // Ends the turn of the side to move where it stands and gives the move to `next`, as a
    // completed step would: tokens taken so far leave the board (into CleanList), marks and the
    // selection go, the winner check runs for `next`, and the events are raised.
    void PassTurn(Players next);
    bool IsOwnWinAction() const { return OwnWin; }
    const CoordsList& GetBetweenPositions() const { return KingPositionBetween; }
    int32_t GetEmptyMoveCounter() const { return EmptyMoveCounter; }
    int32_t GetEmptyDrawMoveCounter() const { return EmptyDrawMoveCounter; }
    std::optional<Coords> GetLastDrawSelection() const { return LastDrawSelection; }
    // The squares of removed tokens, coded X + 100 × Y; the session takes them.
    std::vector<int32_t>& GetCleanList() { return CleanList; }
    void SetCleanList(std::vector<int32_t> list) { CleanList = std::move(list); }

    // Selection of the live match.
    bool DoSelect(const BoardToken& token);
    bool DoSelect(Coords position);
    // One step of the selected token to (PosX, PosY); the moved token's new record, or none.
    std::optional<TokenData> DoAction(int32_t PosX, int32_t PosY);
    // Squares of the tokens the side to move can select (flags all false).
    std::vector<TokenInfo> GetTokensValidForSelection() const;
    // Squares to highlight for a selected token.
    std::vector<TokenInfo> GetTargetsValidForNextMove(const BoardToken& token) const;
    // Adds the squares of the longest capture paths; true when it added any.
    bool IterateCapture(std::vector<TokenInfo>& moves, int32_t depth, int32_t maxDepth,
                        const OptionGrid& paths, int32_t X, int32_t Y, bool IsKing,
                        Players Owner) const;
    static void AddToken(std::vector<TokenInfo>& moves, int32_t X, int32_t Y, bool Last,
                         bool Capture, bool MultiCapture);

    // The record at Pos; none off the board or on an empty square.
    static std::optional<TokenData> GetTokenData(Coords Pos, const Board& gameField);
    static Board CopyData(const Board& grid) { return grid; }
    static CoordsList CopyData(const CoordsList* list) { return list ? *list : CoordsList{}; }
    // Clears Source and Target marks (Used stays) and removes placeholder records.
    static void ClearTokenStates(Board& gameField) {
        gameField.RemoveAll(gameField.Placeholders());
        gameField.ClearMarks(gameField.SourceMarks() | gameField.TargetMarks());
    }

    // A copy of the record at the square when the side to move may select it, else none.
    static std::optional<TokenData> DoSelect(Coords targetPosition, const Board& gameField,
                                             bool MandatoryCapture, Players ActivePlayer,
                                             bool Virtual, bool validate,
                                             const probe::Limits& limits);
    // All steps of one token; validate = quick mode (only whether any step exists).
    static ValidationResult ValidateMoves(const ValidationConfig& validationConfig,
                                          Promotions State, bool validate, int32_t depth,
                                          const probe::Limits& limits);
    // One step along (offsetX, offsetY): the square at distance offset examined, landing
    // offset2 beyond it.
    static ValidationResult ValidateMove(int32_t offsetX, int32_t offsetY,
                                         const ValidationConfig& validationConfig, Promotions State,
                                         bool validate, int32_t depth, int32_t offset,
                                         int32_t offset2, const probe::Limits& limits);
    // Landings after a first capture from which a king's longest sequence goes on.
    static CoordsList FilterOptions(const TokenData& Source,
                                    const std::optional<OptionGrid>& Options);

    // Whether the selection may step to target on the grid, and what the step takes; refusals
    // are logged unless options.quiet.
    static std::optional<CheckedStep> CheckStep(const Board& gameField, const TokenData& selection,
                                                Coords target, const StepOptions& options);
    // Plays a checked step on the grid and with the options it was checked with.
    static StepResult ApplyStep(Board& gameField, const CheckedStep& step,
                                const StepOptions& options);
    // CheckStep, then ApplyStep when the step is accepted.
    [[gnu::always_inline]] static std::optional<StepResult> PlayStep(Board& gameField,
                                                                     const TokenData& selection,
                                                                     Coords target,
                                                                     const StepOptions& options) {
        // The computer's and the counting's plain moves and single jumps, straight onto the
        // masks.
        if (!options.mandatoryCapture) {
            if (detail::Offers(options.offeredBy, gameField, selection, target, options))
                return detail::FinishTurn(gameField, selection, target);
        } else if (detail::OffersCapture(gameField, selection, target, options) &&
                   options.offeredBy->move.captures == 1) {
            return detail::FinishSingleJump(gameField, selection, target, options);
        }
        return detail::PlayChecked(gameField, selection, target, options);
    }
    // Marks the obligations of the side to move and reports Undefined (play on), the winner, or
    // None for a draw (emptyMoveCounter reached limits.emptyMoveLimit). BetweenPositions may be
    // null. The check finds the side's first steps on its way; firstSteps, when given, receives
    // them as MoveGenerator::SideSteps lists them (empty unless play goes on), so that whoever
    // plays on from here need not look for them again.
    static Players CheckForWinner(int32_t emptyMoveCounter, Board& gameField, Players activePlayer,
                                  bool& MandatoryCapture, CoordsList* BetweenPositions,
                                  const probe::Limits& limits, SideMoves* firstSteps = nullptr);

  private:
    static inline MatchLink* matchLink_ = nullptr;

    // The live match's step: logged, its taken tokens into CleanList, a king's next landings
    // into KingPositionBetween.
    std::optional<StepResult> PlayLiveStep(Coords target);
    // The count of one side's repeated king moves that offers the draw.
    void CountRepeatedKingSteps(std::optional<Coords> origin, Coords target, int32_t emptyMoves);

    probe::Limits RuleLimits;
    Players ActivePlayer = Players::Undefined;
    std::optional<TokenData> ActiveSelection;
    std::vector<int32_t> CleanList;
    int32_t EmptyDrawMoveCounter = 0;
    int32_t EmptyMoveCounter = 0;
    CoordsList KingPositionBetween;
    std::optional<Coords> LastDrawSelection;
    bool MandatoryCapture = false;
    bool OwnWin = false;
    Players Winner = Players::Undefined;
    Board GameField;
};

}  // namespace rules
