/*
 * Turns the text of a checkers position into a board and a side to move, and back. A colon in the
 * text decides the notation, since the row format has none: with one, the FEN parser does the
 * reading; without one, the rows are read here character by character. Reading stops at the first
 * error and returns its message in place of the position. The formatter writes only the row
 * format, so a position read from FEN comes out as rows.
 */
#include "PositionText.h"

#include <vector>

#include "records/Fen.h"

namespace perft {

using rules::Players;
using rules::Promotions;
using rules::Specials;

namespace {

// The FEN text draughts programs exchange ("W:W21-32:B1-12"): White is Player2.
std::variant<Position, std::string> FromFen(std::string_view text) {
    auto parsed = records::ParseFen(text);
    if (const auto* error = std::get_if<records::FenError>(&parsed))
        return "FEN, column " + std::to_string(error->column) + ": " + error->message;
    const auto& position = std::get<rules::TurnPosition>(parsed);
    return Position{position.board, position.toMove};
}

}  // namespace

std::variant<Position, std::string> ParsePosition(std::string_view text) {
    if (text.find(':') != std::string_view::npos)
        return FromFen(text);
    // The first space ends the rows and the side is compared whole, so a second space or anything
    // after the digit is refused.
    const auto space = text.find(' ');
    if (space == std::string_view::npos) {
        return std::string("position needs the rows, a space and the side to move (1 or 2)");
    }
    const std::string_view rows = text.substr(0, space);
    const std::string_view side = text.substr(space + 1);
    Position position;
    if (side == "1") {
        position.toMove = Players::Player1;
    } else if (side == "2") {
        position.toMove = Players::Player2;
    } else {
        return "side to move must be 1 or 2, not \"" + std::string(side) + "\"";
    }

    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const auto slash = rows.find('/', start);
        // With no slash left, npos is passed on as the length and takes the rest. A slash after
        // the eighth row adds an empty ninth one, which the count below refuses.
        lines.push_back(
            rows.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    if (lines.size() != 8) {
        return "position needs 8 rows separated by '/', found " + std::to_string(lines.size());
    }
    for (int r = 0; r < 8; ++r) {
        // The text starts at the top: r = 0 is row 8 and r = 7 is row 1, while columns run from x
        // = 1 to 8.
        const int32_t y = 8 - r;
        if (lines[r].size() != 8) {
            return "row " + std::to_string(y) + " needs 8 squares, found " +
                   std::to_string(lines[r].size());
        }
        for (int c = 0; c < 8; ++c) {
            const int32_t x = c + 1;
            const char ch = lines[r][c];
            if (ch == '.')
                continue;
            Players owner;
            Promotions rank;
            switch (ch) {
                case 'm':
                    owner = Players::Player2;
                    rank = Promotions::Normal;
                    break;
                case 'k':
                    owner = Players::Player2;
                    rank = Promotions::King;
                    break;
                case 'M':
                    owner = Players::Player1;
                    rank = Promotions::Normal;
                    break;
                case 'K':
                    owner = Players::Player1;
                    rank = Promotions::King;
                    break;
                default:
                    return "unknown character '" + std::string(1, ch) + "' on " +
                           rules::Coords{x, y}.Name() + " (use . m k M K)";
            }
            // Reached only for tokens, so '.' is accepted on either colour. C3 is 3 + 3 = 6 and
            // passes; B3 is 2 + 3 = 5 and is refused.
            if ((x + y) % 2 != 0) {
                return "token on " + rules::Coords{x, y}.Name() +
                       ", a square that is not played on (X + Y must be even)";
            }
            position.board.Set({x, y, owner, rank, Specials::None});
        }
    }
    return position;
}

std::string FormatPosition(const Position& position) {
    std::string text;
    for (int32_t y = 8; y >= 1; --y) {
        for (int32_t x = 1; x <= 8; ++x) {
            const auto token = position.board.At(x, y);
            char ch = '.';
            // No token and an empty token both leave the '.' in place.
            if (token && !token->IsEmpty()) {
                const bool king = token->Rank == Promotions::King;
                ch = token->Owner == Players::Player2 ? (king ? 'k' : 'm') : (king ? 'K' : 'M');
            }
            text += ch;
        }
        if (y > 1)
            text += '/';
    }
    text += position.toMove == Players::Player1 ? " 1" : " 2";
    return text;
}

}  // namespace perft
