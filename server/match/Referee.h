#pragma once

#include "rules/MoveText.h"
#include "rules/Turn.h"

// The referee of online matches plays whole turns with the rules engine's own turn check.
namespace server::match {

using Position = rules::TurnPosition;
using Step = rules::TurnStep;
using rules::ApplyTurn;
using rules::TurnResult;

// The first member's view of a square of the second member: both see themselves at the bottom.
using rules::Mirror;

}  // namespace server::match
