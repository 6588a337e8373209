/*
 * Turns position text into a board with a side to move, and back. ParseFen splits the text at its
 * two colons, and AddSide cuts each colour list at its commas and passes the entries to AddEntry,
 * which places the pieces. Both lists fill the same board, and the first error ends the parse and
 * is returned in place of the position. WriteFen lists squares one by one and does not form runs.
 */
#include "records/Fen.h"

#include <charconv>
#include <vector>

#include "records/Colours.h"

namespace records {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // The closing "." goes here too, so "B1-12." leaves "1-12" as its last entry.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '.'))
        s.remove_suffix(1);
    return s;
}

// The whole text must be a number: "12a" and an empty text give none. A minus sign is accepted, so
// callers check the range.
std::optional<int> Number(std::string_view text) {
    int n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

// One entry of a colour's list: a square, a king's square or a run of numbered squares.
std::optional<FenError> AddEntry(rules::Board& board, rules::Players side, std::string_view entry,
                                 std::size_t column) {
    // The "K" is taken off before the entry is looked at, so it covers a whole run: "K1-3" places
    // three kings.
    const bool king = !entry.empty() && entry.front() == 'K';
    if (king)
        entry.remove_prefix(1);
    std::vector<rules::Coords> squares;
    if (const auto dash = entry.find('-'); dash != std::string_view::npos) {
        const auto first = Number(entry.substr(0, dash));
        const auto last = Number(entry.substr(dash + 1));
        // Runs take numbers only and must rise within 1 to 32; "5-5" is a run of one square,
        // "12-1" is an error.
        if (!first || !last || *first < 1 || *last > 32 || *first > *last)
            return FenError{column, "bad range \"" + std::string(entry) + "\""};
        // The bounds just checked let the result be dereferenced without a test; it relies on
        // ParseSquare knowing the numbers 1 to 32.
        for (int n = *first; n <= *last; ++n)
            squares.push_back(*ParseSquare(std::to_string(n)));
    } else if (const auto square = ParseSquare(entry)) {
        squares.push_back(*square);
    } else {
        return FenError{column, "bad square \"" + std::string(entry) + "\""};
    }
    for (const rules::Coords& s : squares) {
        // The board already holds the other colour's pieces when the second list is read, so this
        // also catches a square claimed by both sides.
        if (board.HasRecord(s.X, s.Y))
            return FenError{column, "square given twice"};
        board.Set({s.X, s.Y, side, king ? rules::Promotions::King : rules::Promotions::Normal,
                   rules::Specials::None});
    }
    return std::nullopt;
}

// "W21,22,K30" or "B1-12": the colour letter, then its entries.
std::optional<FenError> AddSide(rules::Board& board, std::string_view field, std::size_t column) {
    field = Trim(field);
    if (field.empty() || (field.front() != 'W' && field.front() != 'B'))
        return FenError{column, "a colour list starts with W or B"};
    const rules::Players side = field.front() == 'W' ? kWhite : kBlack;
    field.remove_prefix(1);
    std::size_t at = column + 1;
    while (!field.empty()) {
        const auto comma = field.find(',');
        const std::string_view entry = Trim(field.substr(0, comma));
        // Empty entries are passed over, so a bare "W" is a side without pieces and "W1,,2" reads
        // as two squares.
        if (!entry.empty())
            if (auto error = AddEntry(board, side, entry, at))
                return error;
        if (comma == std::string_view::npos)
            break;
        field.remove_prefix(comma + 1);
        // Moves the column along with the text removed, the comma included, so an error points
        // into the right entry.
        at += comma + 1;
    }
    return std::nullopt;
}

}  // namespace

std::variant<rules::TurnPosition, FenError> ParseFen(std::string_view text) {
    text = Trim(text);
    const auto first = text.find(':');
    if (text.empty() || first == std::string_view::npos)
        return FenError{1, "a position reads \"W:W...:B...\""};
    const std::string_view turn = Trim(text.substr(0, first));
    if (turn != "W" && turn != "B")
        return FenError{1, "the side to move is W or B"};
    rules::TurnPosition position;
    position.toMove = turn == "W" ? kWhite : kBlack;
    const auto second = text.find(':', first + 1);
    // An index counts from 0 and a column from 1, so the character after the colon is at first +
    // 2: in "W:W21" the colon has index 1 and the list starts in column 3.
    if (second == std::string_view::npos)
        return FenError{first + 2, "two colour lists are needed"};
    if (const auto third = text.find(':', second + 1); third != std::string_view::npos)
        return FenError{third + 1, "more than two colour lists"};
    if (auto error = AddSide(position.board, text.substr(first + 1, second - first - 1), first + 2))
        return *error;
    if (auto error = AddSide(position.board, text.substr(second + 1), second + 2))
        return *error;
    return position;
}

std::string WriteFen(const rules::TurnPosition& position, Notation notation) {
    std::string text = position.toMove == kWhite ? "W" : "B";
    // White's list comes first whoever is to move, and its letter is written even without pieces,
    // because ParseFen demands two lists.
    for (const rules::Players side : {kWhite, kBlack}) {
        text += side == kWhite ? ":W" : ":B";
        bool firstEntry = true;
        // In number order, as players list them.
        for (int n = 1; n <= 32; ++n) {
            const rules::Coords s = *ParseSquare(std::to_string(n));
            if (position.board.OwnerAt(s.X, s.Y) != side)
                continue;
            if (!firstEntry)
                text += ',';
            firstEntry = false;
            if (position.board.IsKingAt(s.X, s.Y))
                text += 'K';
            text += SquareName(s, notation);
        }
    }
    return text;
}

}  // namespace records
