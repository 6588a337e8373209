#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rules/Types.h"

// Square names as draughts players write them, on the board seen from White's side: White's men
// start on rows 1 to 3, a1 is the dark corner on White's left.
namespace records {

enum class Notation {
    // English checkers: the dark squares numbered 1 to 32 row by row from Black's side, left
    // to right as White sees the board: 1 on b8, 4 on h8, 29 on a1, 32 on g1.
    Numeric,
    // Brazilian (and Russian) draughts: column letter a to h and row digit 1 to 8.
    Algebraic,
};

std::string SquareName(rules::Coords square, Notation notation);
// A dark square named either way ("11", "e3"); none for anything else.
std::optional<rules::Coords> ParseSquare(std::string_view text);
// The number of a dark square, 1 to 32; 0 for a light one.
int SquareNumber(rules::Coords square);

}  // namespace records
