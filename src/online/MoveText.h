#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/Types.h"

namespace online {

// One turn as the match's shared data carries it: the square each step starts from and the
// square it lands on, in step order, in the sender's own orientation.
struct TurnText {
    std::vector<rules::Coords> sources;
    std::vector<rules::Coords> targets;
};

// The value that stands for "no move made yet".
inline constexpr std::string_view kNoMove = "0/0";
// A turn has at most this many steps: no capture takes more than the opponent's twelve tokens.
inline constexpr std::size_t kMaxSteps = 12;

// "X/Y" with both digits 1 to 8 and nothing else; none for anything else.
std::optional<rules::Coords> ParseSquareText(std::string_view text);
// 1 to kMaxSteps squares joined with ";"; none when any entry is malformed.
std::optional<std::vector<rules::Coords>> ParseSquareList(std::string_view text);
// Both lists well formed and of the same length; none otherwise.
std::optional<TurnText> ParseTurn(std::string_view source, std::string_view target);

// The square as the opponent's board shows it: the board turned round.
constexpr rules::Coords Mirror(rules::Coords c) {
    return {9 - c.X, 9 - c.Y};
}

}  // namespace online
