/*
 * Converts between board coordinates and the two ways of writing a square. ParseSquare takes
 * either form without being told which, since a letter and a digit can't be mistaken for a number.
 * Only dark squares parse.
 */
#include "records/Squares.h"

#include <charconv>

namespace records {

int SquareNumber(rules::Coords square) {
    if (!square.ValidPosition() || (square.X + square.Y) % 2 != 0)
        return 0;
    // Integer division pairs the columns, two to each dark square: c3 gives 5 * 4 + 1 + 1 = 22.
    return (8 - square.Y) * 4 + (square.X - 1) / 2 + 1;
}

std::string SquareName(rules::Coords square, Notation notation) {
    if (notation == Notation::Numeric)
        return std::to_string(SquareNumber(square));
    return std::string{static_cast<char>('a' + square.X - 1), static_cast<char>('0' + square.Y)};
}

std::optional<rules::Coords> ParseSquare(std::string_view text) {
    rules::Coords square;
    if (text.size() == 2 && text[0] >= 'a' && text[0] <= 'h' && text[1] >= '1' && text[1] <= '8') {
        square = {text[0] - 'a' + 1, text[1] - '0'};
    } else {
        int number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // The end check refuses trailing characters, as in "11x".
        if (error != std::errc{} || end != text.data() + text.size() || number < 1 || number > 32)
            return std::nullopt;
        // For 11, the row is 8 - 10 / 4 = 6 and the column 2 * 2 + 2 = 6, so f6.
        const int row = 8 - (number - 1) / 4;
        const int column = 2 * ((number - 1) % 4) + (row % 2 == 0 ? 2 : 1);
        square = {column, row};
    }
    // Catches light squares such as "a2"; numbers always land on dark ones.
    if ((square.X + square.Y) % 2 != 0)
        return std::nullopt;
    return square;
}

}  // namespace records
