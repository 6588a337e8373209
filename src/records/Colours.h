#pragma once

#include "rules/RuleSet.h"
#include "rules/Types.h"

// Records name the sides by colour; the rules by player. On a record's board White is the side
// on rows 1 to 3, which the rules call Player2.
namespace records {

inline constexpr rules::Players kWhite = rules::Players::Player2;
inline constexpr rules::Players kBlack = rules::Players::Player1;

inline rules::Players FirstMover(rules::RuleSet ruleSet) {
    return rules::RuleSetOf(ruleSet).whiteMovesFirst ? kWhite : kBlack;
}

}  // namespace records
