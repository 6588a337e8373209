#pragma once

#include <optional>
#include <span>

#include "rules/Board.h"
#include "rules/MoveText.h"
#include "rules/RuleSet.h"
#include "rules/Types.h"

namespace server::match {

// A position between two turns: the board without marks and the side to move.
struct Position {
    rules::Board board;
    rules::Players toMove = rules::Players::Player2;
    int emptyTurns = 0;  // completed king turns in a row without capture
};

using Step = rules::TurnStep;

struct TurnResult {
    Position next;
    rules::GameEnd end = rules::GameEnd::Running;
};

// Plays one whole turn of the side to move: every step must be one the rules offer, a multiple
// capture goes on from the landing square, and the turn must end exactly with the last step.
// Then decides the game for the side to move next; emptyTurnLimit such turns draw. None when
// the rules refuse any part of the turn.
std::optional<TurnResult> ApplyTurn(const Position& position, rules::RuleSet ruleSet,
                                    std::span<const Step> steps, int emptyTurnLimit);

// The first member's view of a square of the second member: both see themselves at the bottom.
using rules::Mirror;

}  // namespace server::match
