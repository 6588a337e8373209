/*
 * Reads from a game's tags how its moves are to be understood: rule set, notation, numbering side
 * and who starts. FindGameType does the work on fields cut out by Field, and GameTypeOf replaces
 * its failure with the default.
 */
#include "records/GameType.h"

#include <charconv>
#include <string>

#include "records/Colours.h"

namespace records {
namespace {

// The n-th comma-separated field, blanks trimmed.
std::string_view Field(std::string_view text, int n) {
    // Drops n fields with their commas; a text with fewer fields gives an empty one, not an error.
    for (int i = 0; i < n; ++i) {
        const auto comma = text.find(',');
        if (comma == std::string_view::npos)
            return {};
        text.remove_prefix(comma + 1);
    }
    text = text.substr(0, text.find(','));
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<GameTypeInfo> FindGameType(const PdnGame& game) {
    const std::string tag = game.Tag("GameType");
    int number = kEnglishGameType;
    if (const std::string_view first = Field(tag, 0); !first.empty()) {
        // The number keeps its English default when the field is empty, but a field such as "21x"
        // is refused because it is not read to its end.
        const auto [end, error] =
            std::from_chars(first.data(), first.data() + first.size(), number);
        if (error != std::errc{} || end != first.data() + first.size())
            return std::nullopt;
    }
    GameTypeInfo info;
    if (number == kBrazilianGameType) {
        info.ruleSet = rules::RuleSet::Brazilian;
        info.notation = Notation::Algebraic;
    } else if (number != kEnglishGameType) {
        return std::nullopt;
    }
    // Fields count from 0: in "21,B,8,8,N1,1" number 5 is the last "1".
    info.inverted = Field(tag, 5) == "1";
    const std::string fen = game.Tag("FEN");
    if (!fen.empty()) {
        // The FEN's first non-blank character is its side to move; where Black opens, a FEN
        // starting with "W" sets the flag.
        const char opener = FirstMover(info.ruleSet) == kWhite ? 'W' : 'B';
        const auto start = fen.find_first_not_of(" \t");
        info.secondMovesFirst = start != std::string::npos && fen[start] != opener;
    }
    return info;
}

GameTypeInfo GameTypeOf(const PdnGame& game) {
    return FindGameType(game).value_or(GameTypeInfo{});
}

int GameTypeNumber(rules::RuleSet ruleSet) {
    return ruleSet == rules::RuleSet::Brazilian ? kBrazilianGameType : kEnglishGameType;
}

}  // namespace records
