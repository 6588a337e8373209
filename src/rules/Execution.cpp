#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>

#include "engine/Log.h"
#include "rules/Bitboard.h"
#include "rules/Checkers.h"
#include "rules/MoveGenerator.h"
#include "rules/OfferedStep.h"

namespace rules {

using detail::FinishTurn;
using detail::Offers;
using engine::Log;

namespace {

int Sign(int32_t v) {
    return v > 0 ? 1 : -1;
}

int DirectionIndex(int32_t dx, int32_t dy) {
    return dx < 0 ? (dy > 0 ? 0 : 1) : (dy > 0 ? 2 : 3);
}

// The squares strictly between s and t, which lie on one diagonal along direction i.
uint64_t Between(const TokenData& s, Coords t, int i) {
    return bits::Ray(Board::Mask(s.PosX, s.PosY), i) & ~bits::Ray(Board::Mask(t.X, t.Y), i) &
           ~Board::Mask(t.X, t.Y);
}

// The Target-marked token the capture from s to t takes: for a man the square next to it
// towards t, for a king one strictly between them on their diagonal (the lowest column first).
std::optional<Coords> CapturedToken(const Board& field, const TokenData& s, Coords t) {
    const int32_t dx = Sign(t.X - s.PosX);
    const int32_t dy = Sign(t.Y - s.PosY);
    const uint64_t marked = field.TargetMarks() & field.Tokens();
    if (s.Rank == Promotions::Normal) {
        const Coords over{s.PosX + dx, s.PosY + dy};
        if (over.ValidPosition() && (marked & Board::Mask(over.X, over.Y)))
            return over;
        return std::nullopt;
    }
    if (std::abs(t.X - s.PosX) != std::abs(t.Y - s.PosY))
        return std::nullopt;
    const uint64_t found = marked & Between(s, t, DirectionIndex(dx, dy));
    if (!found)
        return std::nullopt;
    // The lowest column: towards higher columns the nearest bit, else the farthest.
    const uint64_t lowest = dx > 0 ? bits::Nearest(found, DirectionIndex(dx, dy))
                                   : bits::Nearest(found, DirectionIndex(-dx, -dy));
    return bits::CoordsOf(lowest);
}

// A king's plain move: within its range and over empty squares only.
bool KingPathIsFree(const Board& field, const TokenData& s, Coords t, const probe::Limits& limits) {
    if (std::abs(t.X - s.PosX) > limits.kingRange)
        return false;
    const int i = DirectionIndex(Sign(t.X - s.PosX), Sign(t.Y - s.PosY));
    return (field.Tokens() & Between(s, t, i)) == 0;
}

// The refusals stay out of line: the probing plays millions of steps that pass every check.
[[gnu::cold, gnu::noinline]] std::nullopt_t Refuse(std::string_view line) {
    Log::Info(line);
    return std::nullopt;
}

[[gnu::cold, gnu::noinline]] std::nullopt_t Desync() {
    Log::Error("DESYNC detected!!");
    return std::nullopt;
}

// The live match writes these for every step: they are built in place, without allocating.
[[gnu::noinline]] void LogAction(const TokenData& s, Coords t) {
    char line[64];
    const int length =
        std::snprintf(line, sizeof line, "(%s) Action: %c%d -> %c%d", PlayerName(s.Owner),
                      static_cast<char>(64 + s.PosX), s.PosY, static_cast<char>(64 + t.X), t.Y);
    Log::Info(std::string_view(line, std::clamp<int>(length, 0, sizeof line - 1)));
}

// A line of fixed text and one value, built in place like the action line.
template <typename Value>
[[gnu::noinline]] void LogValue(const char* format, Value value) {
    char line[64];
    const int length = std::snprintf(line, sizeof line, format, value);
    Log::Info(std::string_view(line, std::clamp<int>(length, 0, sizeof line - 1)));
}

// Whether the capture from s to t (adx squares away) continues one of the token's longest
// sequences.
[[gnu::noinline]] bool ContinuesLongest(const Board& field, const TokenData& s, Coords t,
                                        int32_t adx, const probe::Limits& limits) {
    const int i = DirectionIndex(Sign(t.X - s.PosX), Sign(t.Y - s.PosY));
    const int column = adx - 2;
    const CaptureSummary own =
        MoveGenerator(field, s.Owner, limits)
            .Summarize(Board::Mask(s.PosX, s.PosY), s.Rank == Promotions::King);
    const int32_t captures = column >= 0 && column < 7 ? own.captures[i][column] : 0;
    return captures != 0 && captures == own.longest;
}

// Fills step when the offer of a capture stands in for the checks.
bool OfferedCapture(const Board& field, const TokenData& s, Coords t, const StepOptions& options,
                    CheckedStep& step) {
    if (!detail::OffersCapture(field, s, t, options))
        return false;
    const Move& m = options.offeredBy->move;
    step = {s, t, bits::CoordsOf(uint64_t{1} << m.taken), m.captures};
    return true;
}

// Marks the taken token Used and works out how the sequence goes on from the landing: the
// first tokens of the longest continuations (none when it ends), into landings, when the
// capture goes on, where a king may land after the next one, and into continuations the next
// jumps.
[[gnu::noinline]] uint64_t Continue(Board& field, const CheckedStep& step,
                                    const StepOptions& options) {
    const TokenData& s = step.from;
    const Coords t = step.to;
    const Coords captured = *step.captured;
    field.SetState(captured.X, captured.Y, Specials::Used);
    // An offered jump that is its own longest sequence ends the turn: nothing to look for.
    if (step.sequence == 1)
        return 0;
    if (options.continuations)
        options.continuations->clear();
    const uint64_t landing = Board::Mask(t.X, t.Y);
    const CaptureSummary continuation =
        MoveGenerator(field, s.Owner, options.limits)
            .After(Board::Mask(s.PosX, s.PosY), Board::Mask(captured.X, captured.Y), landing)
            .Summarize(landing, s.Rank == Promotions::King, options.continuations);
    if (continuation.targets != 0 && options.landings)
        *options.landings = continuation.KingLandings(t, s.Rank);
    return continuation.targets;
}

// The bodies of CheckStep and ApplyStep, inlined into PlayStep too: the probing plays millions
// of steps, and a call with a copied result between the two halves costs it measurably.
[[gnu::always_inline]] inline std::optional<CheckedStep> Check(const Board& gameField,
                                                               const TokenData& s, Coords t,
                                                               const StepOptions& options) {
    if (!options.mandatoryCapture && Offers(options.offeredBy, gameField, s, t, options))
        return CheckedStep{s, t, std::nullopt};
    if (CheckedStep offered; OfferedCapture(gameField, s, t, options, offered))
        return offered;
    const auto refuse = [&options](std::string_view line) -> std::nullopt_t {
        return options.quiet ? std::nullopt : Refuse(line);
    };
    if (!t.ValidPosition())
        return refuse("INVALID action - invalid target position");
    if (gameField.Occupied(t.X, t.Y))
        return refuse("INVALID action - target field is not empty");
    if (!Board::OnBoard(s.PosX, s.PosY) || !gameField.HasRecord(s.PosX, s.PosY) ||
        gameField.OwnerAt(s.PosX, s.PosY) != s.Owner) {
        return Desync();
    }

    int32_t expected = 1;
    std::optional<Coords> captured;
    if (options.mandatoryCapture) {
        captured = CapturedToken(gameField, s, t);
        if (!captured)
            return refuse("INVALID action - target");
        const CoordsList* landings = options.landings;
        if (s.Rank == Promotions::King && landings && !landings->empty() &&
            !landings->contains(t)) {
            return refuse("INVALID action - not valid position for next capture");
        }
        expected = 2;
    }

    const int32_t adx = std::abs(s.PosX - t.X);
    const int32_t ady = std::abs(s.PosY - t.Y);
    if (s.Rank == Promotions::Normal) {
        if (adx != expected || ady != expected)
            return refuse("INVALID action - target is not directional");
        const int32_t forward = s.Owner == Players::Player1 ? 1 : -1;
        if (expected == 1 && s.PosY - t.Y != forward)
            return refuse("INVALID action - cant move backward with man");
    } else if (adx != ady || adx < 1) {
        return refuse("INVALID action - target is not directional");
    }

    // Only a step the token's own options offer is played: within a king's range, over empty
    // squares, and under compulsory capture only one that continues a longest sequence.
    if (options.mandatoryCapture) {
        if (!ContinuesLongest(gameField, s, t, adx, options.limits))
            return refuse("INVALID action - target");
    } else if (s.Rank == Promotions::King && !KingPathIsFree(gameField, s, t, options.limits)) {
        return refuse("INVALID action - target is not directional");
    }
    return CheckedStep{s, t, captured};
}

[[gnu::always_inline]] inline std::optional<StepResult> Apply(Board& gameField,
                                                              const CheckedStep& step,
                                                              const StepOptions& options) {
    const TokenData& s = step.from;
    const Coords t = step.to;
    const uint64_t nextTargets = step.captured ? Continue(gameField, step, options) : 0;
    if (nextTargets == 0)
        return FinishTurn(gameField, s, t);
    // The capture goes on: the same token, marked Source on its landing, takes one of the
    // marked targets next.
    Checkers::ClearTokenStates(gameField);
    gameField.MarkAll(nextTargets, Specials::Target);
    gameField.RemoveAll(Board::Mask(s.PosX, s.PosY));
    gameField.Set({t.X, t.Y, s.Owner, s.Rank, Specials::Source});
    CHECKERS_ASSERT_CONSISTENT(gameField);
    TokenData moved = s;
    moved.PosX = t.X;
    moved.PosY = t.Y;
    return std::optional<StepResult>(
        std::in_place, TokenData(t.X, t.Y, s.Owner, s.Rank, Specials::None), moved, 0, false);
}

}  // namespace

std::optional<CheckedStep> Checkers::CheckStep(const Board& gameField, const TokenData& selection,
                                               Coords target, const StepOptions& options) {
    return Check(gameField, selection, target, options);
}

StepResult Checkers::ApplyStep(Board& gameField, const CheckedStep& step,
                               const StepOptions& options) {
    return *Apply(gameField, step, options);
}

// Out of line so that the offered plain move's path stays short.
std::optional<StepResult> detail::PlayChecked(Board& gameField, const TokenData& selection,
                                              Coords target, const StepOptions& options) {
    if (const std::optional<CheckedStep> checked = Check(gameField, selection, target, options))
        return Apply(gameField, *checked, options);
    return std::nullopt;
}

std::optional<StepResult> Checkers::PlayLiveStep(Coords target) {
    if (!ActiveSelection)
        return Refuse("INVALID action - no selection");
    const StepOptions options{RuleLimits, MandatoryCapture, false, &KingPositionBetween};
    const std::optional<CheckedStep> checked =
        CheckStep(GameField, *ActiveSelection, target, options);
    if (!checked)
        return std::nullopt;
    LogAction(checked->from, target);
    StepResult step = ApplyStep(GameField, *checked, options);
    if (step.TurnEnded()) {
        LogValue("Player switch -> %s", PlayerName(Opponent(ActivePlayer)));
        bits::ForEachSquare(step.taken, [&](uint64_t square) {
            CleanList.push_back(bits::XOf(square) + 100 * bits::YOf(square));
        });
    }
    return step;
}

void Checkers::CountRepeatedKingSteps(std::optional<Coords> origin, Coords target,
                                      int32_t emptyMoves) {
    const uint64_t own = GameField.Of(Players::Player1);
    const int kings = std::popcount(own & GameField.Kings());
    const int men = std::popcount(own & ~GameField.Kings());
    if (kings < 1 || men > RuleLimits.maxMenForDraw)
        return;
    if (emptyMoves == 0) {
        EmptyDrawMoveCounter = 0;
        LastDrawSelection.reset();
    } else if (!LastDrawSelection) {
        EmptyDrawMoveCounter = 1;
        LastDrawSelection = target;
    } else if (origin == LastDrawSelection) {
        ++EmptyDrawMoveCounter;
        LastDrawSelection = target;
        if (EmptyDrawMoveCounter >= 3)
            Log::Info("DrawState check >= 3");
    } else {
        EmptyDrawMoveCounter = 0;
        LastDrawSelection.reset();
    }
}

std::optional<TokenData> Checkers::DoAction(int32_t PosX, int32_t PosY) {
    const std::optional<Coords> origin =
        ActiveSelection ? std::optional<Coords>(ActiveSelection->Position()) : std::nullopt;
    OwnWin = ActivePlayer == Players::Player2;
    const Coords target{PosX, PosY};
    const std::optional<StepResult> step = PlayLiveStep(target);
    // Listeners of the events below still see the state before the step; they use the event
    // argument.
    Players active = ActivePlayer;
    Players winner = Winner;
    int32_t emptyMoves = EmptyMoveCounter;
    if (step) {
        emptyMoves = step->quietKingStep ? emptyMoves + 1 : 0;
        LogValue("EmptyMove?: %d", emptyMoves);
        if (step->TurnEnded()) {
            active = Opponent(ActivePlayer);
            winner = CheckForWinner(emptyMoves, GameField, active, MandatoryCapture,
                                    &KingPositionBetween, RuleLimits);
        }
        if (ActivePlayer == Players::Player1)
            CountRepeatedKingSteps(origin, target, emptyMoves);
    }
    if (winner != Winner) {
        if (matchLink_ && matchLink_->IsMatchActive() && OwnWin && origin) {
            matchLink_->SendAction(target.ToString(), origin->ToString(), true);
            matchLink_->SendLeave(true);
        }
        GameWinner.Raise(winner);
    }
    if (active != ActivePlayer)
        OnPlayerSwitch.Raise(active);
    EmptyMoveCounter = emptyMoves;
    Winner = winner;
    ActivePlayer = active;
    CHECKERS_ASSERT_CONSISTENT(GameField);
    if (!step)
        return std::nullopt;
    ActiveSelection = step->selection;
    TurnEnd.Raise();
    return step->moved;
}

}  // namespace rules
