#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rules/Types.h"

// Portable Draughts Notation: tag pairs, then the move text ending in a result token.
namespace records {

// One move as written: its squares in order (start, then every landing) on the board seen from
// White's side, and whether it captures.
struct PdnMove {
    std::vector<rules::Coords> squares{};
    bool capture = false;
    std::size_t line = 0;  // where it was read, for messages
    std::size_t column = 0;
    bool operator==(const PdnMove& o) const { return squares == o.squares && capture == o.capture; }
};

struct PdnGame {
    std::vector<std::pair<std::string, std::string>> tags;  // in file order
    std::vector<PdnMove> moves;
    std::string result = "*";

    // The value of the tag of that name; empty when absent.
    std::string Tag(std::string_view name) const;
    void SetTag(std::string_view name, std::string value);
};

struct PdnError {
    std::size_t line = 0;
    std::size_t column = 0;
    std::string message;
    // "line 3, column 12: bad square "k9"".
    std::string Text() const;
};

// Every game of the text, in order. Comments, variations and annotation marks are skipped.
std::variant<std::vector<PdnGame>, PdnError> ParsePdn(std::string_view text);

// The game's text: its tags, then its moves in the notation of its GameType (algebraic for
// Brazilian draughts, numbers otherwise), numbered in pairs and wrapped below 80 columns.
std::string WritePdn(const PdnGame& game);
// One of the game's moves as WritePdn writes it ("11-15", "a1xd4xf2").
std::string WriteMove(const PdnMove& move, const PdnGame& game);

}  // namespace records
