#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "rules/Board.h"
#include "rules/Types.h"

namespace perft {

struct Position {
    rules::Board board;
    rules::Players toMove = rules::Players::Player2;
};

// Reads "8 rows from row 8 down to row 1, separated by '/', then a space and the side to move":
// '.' empty, 'm'/'k' a man/king of Player2, 'M'/'K' of Player1, side "1" or "2". Gives the
// position, or a message saying what is wrong. A FEN text ("B:W21-32:B1-12", White being
// Player2) is read too.
std::variant<Position, std::string> ParsePosition(std::string_view text);

// The text of a position, the inverse of ParsePosition.
std::string FormatPosition(const Position& position);

}  // namespace perft
