#pragma once

#include <optional>
#include <span>
#include <vector>

#include "rules/Board.h"
#include "rules/MoveText.h"
#include "rules/RuleSet.h"
#include "rules/Types.h"

// Whole turns on a position, for whoever checks or lists turns outside a live match: the
// server's referee, game records and their replay.
namespace rules {

// A position between two turns: the board without marks and the side to move.
struct TurnPosition {
    Board board;
    Players toMove = Players::Player2;
    int emptyTurns = 0;  // completed king turns in a row without capture
};

struct TurnResult {
    TurnPosition next;
    GameEnd end = GameEnd::Running;
};

// Plays one whole turn of the side to move: every step must be one the rules offer, a multiple
// capture goes on from the landing square, and the turn must end exactly with the last step.
// Then decides the game for the side to move next; emptyTurnLimit such turns draw. None when
// the rules refuse any part of the turn.
std::optional<TurnResult> ApplyTurn(const TurnPosition& position, RuleSet ruleSet,
                                    std::span<const TurnStep> steps, int emptyTurnLimit);

// Every complete turn the side to move may play, each as its steps, in board order.
std::vector<std::vector<TurnStep>> LegalTurns(const TurnPosition& position, RuleSet ruleSet);

}  // namespace rules
