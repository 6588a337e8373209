#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/Types.h"

// The text of a turn as online matches exchange it, read the same way by the game and by the
// server that referees it: each step as "X/Y" squares (column and row digits 1 to 8), the steps
// joined with ";", one text of start squares and one of landing squares.
namespace rules {

// One step of a turn: the square the token leaves and the square it lands on.
struct TurnStep {
    Coords from;
    Coords to;
    constexpr bool operator==(const TurnStep&) const = default;
};

// The value that stands for "no move made yet".
inline constexpr std::string_view kNoMove = "0/0";
// No capture takes more than the opponent's twelve tokens.
inline constexpr std::size_t kMaxTurnSteps = 12;

// "X/Y" with both digits 1 to 8 and nothing else; none for anything else.
std::optional<Coords> ParseSquareText(std::string_view text);
// The steps of a turn from its two texts: 1 to kMaxTurnSteps well-formed squares in each, as many
// starts as landings; none for anything else.
std::optional<std::vector<TurnStep>> ParseTurn(std::string_view source, std::string_view target);

// The square as the opponent's board shows it: each player sees his own men at the bottom.
constexpr Coords Mirror(Coords c) {
    return {9 - c.X, 9 - c.Y};
}

}  // namespace rules
