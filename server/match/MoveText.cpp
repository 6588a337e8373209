/*
 * Turns the two texts of a turn into steps by pairing their squares in order; one flaw refuses the
 * whole turn, and whether the moves are legal is not asked here.
 */
#include "match/MoveText.h"

namespace server::match {

namespace {

constexpr size_t kMaxSteps = 12;

std::optional<rules::Coords> ParseSquare(std::string_view text) {
    auto digit = [](char c) { return c >= '1' && c <= '8'; };
    if (text.size() != 3 || !digit(text[0]) || text[1] != '/' || !digit(text[2]))
        return std::nullopt;
    return rules::Coords{text[0] - '0', text[2] - '0'};
}

std::optional<std::vector<rules::Coords>> ParseSquares(std::string_view text) {
    std::vector<rules::Coords> squares;
    while (true) {
        auto end = text.find(';');
        auto square = ParseSquare(text.substr(0, end));
        // The count is checked before the push, so a thirteenth square is refused. An empty text
        // or a trailing ";" leaves an empty piece, which ParseSquare refuses.
        if (!square || squares.size() == kMaxSteps)
            return std::nullopt;
        squares.push_back(*square);
        if (end == std::string_view::npos)
            return squares;
        text.remove_prefix(end + 1);
    }
}

}  // namespace

std::optional<std::vector<Step>> ParseTurn(std::string_view source, std::string_view target) {
    auto from = ParseSquares(source);
    auto to = ParseSquares(target);
    if (!from || !to || from->size() != to->size())
        return std::nullopt;
    std::vector<Step> steps;
    // Source "6/3;4/5" with target "4/5;2/7" gives 6/3 to 4/5, then 4/5 to 2/7.
    for (size_t i = 0; i < from->size(); ++i)
        steps.push_back({(*from)[i], (*to)[i]});
    return steps;
}

}  // namespace server::match
