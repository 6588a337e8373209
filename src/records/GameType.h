#pragma once

#include <optional>
#include <string_view>

#include "records/Pdn.h"
#include "records/Squares.h"
#include "rules/RuleSet.h"

// What a game's GameType and FEN tags say about reading and writing its moves. The tag reads
// "21" (English checkers) or "26" (Brazilian draughts), optionally followed by the start colour,
// the board size, the notation and an inversion flag: "21,B,8,8,N1,1" numbers from the other
// side (square n there is 33 − n here).
namespace records {

inline constexpr int kEnglishGameType = 21;
inline constexpr int kBrazilianGameType = 26;

struct GameTypeInfo {
    rules::RuleSet ruleSet = rules::RuleSet::English;
    Notation notation = Notation::Numeric;
    bool inverted = false;
    // The FEN tag gives the move to the colour that does not open a game of this type.
    bool secondMovesFirst = false;
};

// None for a GameType other than those two; a game without the tag is English checkers.
std::optional<GameTypeInfo> FindGameType(const PdnGame& game);
// FindGameType, English checkers for an unknown type.
GameTypeInfo GameTypeOf(const PdnGame& game);
int GameTypeNumber(rules::RuleSet ruleSet);

}  // namespace records
