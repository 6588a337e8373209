/*
 * Parses the text of a turn all or nothing: one bad square rejects its list, and one bad list or
 * unequal lengths reject the whole turn.
 */
#include "online/MoveText.h"

namespace online {
namespace {

std::optional<int32_t> Digit(char c) {
    if (c < '1' || c > '8')
        return std::nullopt;
    return c - '0';
}

}  // namespace

std::optional<rules::Coords> ParseSquareText(std::string_view text) {
    if (text.size() != 3 || text[1] != '/')
        return std::nullopt;
    const auto x = Digit(text[0]);
    const auto y = Digit(text[2]);
    if (!x || !y)
        return std::nullopt;
    return rules::Coords{*x, *y};
}

// "1/2;3/4" gives (1,2) and (3,4). Empty text and a trailing ";" fail, because the empty piece is
// not a square.
std::optional<std::vector<rules::Coords>> ParseSquareList(std::string_view text) {
    std::vector<rules::Coords> squares;
    while (true) {
        const std::size_t end = text.find(';');
        const auto square = ParseSquareText(text.substr(0, end));
        // The limit is tested before the push, so twelve squares pass and a thirteenth rejects the
        // list.
        if (!square || squares.size() == kMaxSteps)
            return std::nullopt;
        squares.push_back(*square);
        if (end == std::string_view::npos)
            return squares;
        text.remove_prefix(end + 1);
    }
}

std::optional<TurnText> ParseTurn(std::string_view source, std::string_view target) {
    auto sources = ParseSquareList(source);
    auto targets = ParseSquareList(target);
    if (!sources || !targets || sources->size() != targets->size())
        return std::nullopt;
    return TurnText{std::move(*sources), std::move(*targets)};
}

}  // namespace online
