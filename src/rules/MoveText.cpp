/*
 * Turns the two texts of a turn into paired steps, strictly: one bad square rejects the whole
 * turn. Only the form is checked, not whether the steps can be played.
 */
#include "rules/MoveText.h"

namespace rules {
namespace {

bool IsSquareDigit(char c) {
    return c >= '1' && c <= '8';
}

std::optional<std::vector<Coords>> ParseSquareList(std::string_view text) {
    std::vector<Coords> squares;
    while (true) {
        const std::size_t end = text.find(';');
        // Without a separator substr takes the rest. An empty piece fails, so empty text and a
        // trailing ";" are refused.
        const auto square = ParseSquareText(text.substr(0, end));
        // Tested before adding: twelve squares pass, a thirteenth rejects the list.
        if (!square || squares.size() == kMaxTurnSteps)
            return std::nullopt;
        squares.push_back(*square);
        if (end == std::string_view::npos)
            return squares;
        text.remove_prefix(end + 1);
    }
}

}  // namespace

std::optional<Coords> ParseSquareText(std::string_view text) {
    if (text.size() != 3 || !IsSquareDigit(text[0]) || text[1] != '/' || !IsSquareDigit(text[2]))
        return std::nullopt;
    return Coords{text[0] - '0', text[2] - '0'};
}

std::optional<std::vector<TurnStep>> ParseTurn(std::string_view source, std::string_view target) {
    const auto from = ParseSquareList(source);
    const auto to = ParseSquareList(target);
    if (!from || !to || from->size() != to->size())
        return std::nullopt;
    std::vector<TurnStep> steps;
    for (std::size_t i = 0; i < from->size(); ++i)
        steps.push_back({(*from)[i], (*to)[i]});
    return steps;
}

}  // namespace rules
