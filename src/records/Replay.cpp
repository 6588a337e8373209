/*
 * Plays a recorded game through the rules. StartOf finds the first position, then Replay has
 * FindTurn look up each written move among the legal turns and applies the one that fits, which
 * gives the position for the next move. The first problem ends the replay with a PdnError, and no
 * partial game is returned. MoveOf goes the other way, from steps to written squares.
 */
#include "records/Replay.h"

#include "records/Colours.h"
#include "records/Fen.h"
#include "records/GameType.h"

namespace records {
namespace {

// Both the turn and the move's squares must be non-empty, as front and back are read unchecked.
bool Matches(const std::vector<rules::TurnStep>& turn, const PdnMove& move) {
    if (turn.front().from != move.squares.front() || turn.back().to != move.squares.back())
        return false;
    // Two squares name only the ends, so a capture c3, e5, g7 also fits when written as c3 and g7.
    // With more squares, every landing has to agree.
    if (move.squares.size() == 2)
        return true;
    // A turn of n steps touches n + 1 squares, the start included.
    if (move.squares.size() != turn.size() + 1)
        return false;
    for (std::size_t i = 0; i < turn.size(); ++i)
        if (turn[i].to != move.squares[i + 1])
            return false;
    return true;
}

std::variant<std::vector<rules::TurnStep>, PdnError> FindTurn(const rules::TurnPosition& position,
                                                              rules::RuleSet ruleSet,
                                                              const PdnMove& move) {
    // Gathers every match instead of stopping at the first, so that a short form fitting two
    // routes is reported rather than settled by list order.
    std::vector<std::vector<rules::TurnStep>> found;
    for (auto& turn : rules::LegalTurns(position, ruleSet))
        if (Matches(turn, move))
            found.push_back(std::move(turn));
    if (found.empty())
        return PdnError{move.line, move.column, "the rules do not allow this move here"};
    if (found.size() > 1)
        return PdnError{move.line, move.column,
                        "the move can be played more than one way; write every landing square"};
    return std::move(found.front());
}

}  // namespace

PdnMove MoveOf(const std::vector<rules::TurnStep>& turn, bool capture) {
    PdnMove move{.capture = capture};
    // Without this, front() on an empty turn would be undefined; the result is a move with no
    // squares.
    if (turn.empty())
        return move;
    move.squares.push_back(turn.front().from);
    for (const rules::TurnStep& step : turn)
        move.squares.push_back(step.to);
    return move;
}

std::variant<rules::TurnPosition, PdnError> StartOf(const PdnGame& game) {
    const auto type = FindGameType(game);
    if (!type)
        return PdnError{1, 1,
                        "GameType \"" + game.Tag("GameType") +
                            "\" is neither English checkers (21) nor Brazilian draughts (26)"};
    const std::string fen = game.Tag("FEN");
    if (fen.empty())
        return rules::TurnPosition{rules::Board::Initial(), FirstMover(type->ruleSet), 0};
    auto position = ParseFen(fen);
    if (const auto* error = std::get_if<FenError>(&position))
        return PdnError{1, 1,
                        "FEN, column " + std::to_string(error->column) + ": " + error->message};
    return std::get<rules::TurnPosition>(position);
}

std::variant<ReplayGame, PdnError> Replay(const PdnGame& game) {
    auto start = StartOf(game);
    if (const auto* error = std::get_if<PdnError>(&start))
        return *error;
    // StartOf has already turned away an unknown game type, so this lookup comes after it.
    ReplayGame replay{.ruleSet = GameTypeOf(game).ruleSet};
    replay.positions.push_back(std::get<rules::TurnPosition>(start));
    for (const PdnMove& move : game.moves) {
        // Checked before each move, so the move that ends the game is accepted and only a further
        // one fails. A record that stops early keeps end at Running.
        if (replay.end != rules::GameEnd::Running)
            return PdnError{move.line, move.column, "a move after the end of the game"};
        auto turn = FindTurn(replay.positions.back(), replay.ruleSet, move);
        if (const auto* error = std::get_if<PdnError>(&turn))
            return *error;
        auto& steps = std::get<std::vector<rules::TurnStep>>(turn);
        const auto result =
            rules::ApplyTurn(replay.positions.back(), replay.ruleSet, steps, kNoDrawLimit);
        if (!result)  // the rules listed it, so they play it; a record is never trusted blindly
            return PdnError{move.line, move.column, "the rules do not allow this move here"};
        // The steps are moved away only after ApplyTurn has read them. Each pass adds one position
        // and one turn, so positions stays one longer than turns.
        replay.positions.push_back(result->next);
        replay.end = result->end;
        replay.turns.push_back(std::move(steps));
    }
    return replay;
}

}  // namespace records
