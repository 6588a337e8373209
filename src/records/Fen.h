#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "records/Squares.h"
#include "rules/Turn.h"

// Positions as draughts programs exchange them: "W:W21,22,K30:B1-12" — the side to move, then
// each colour's squares (numbers or algebraic names, "K" before a king, "a-b" for a run of
// numbers), an optional final ".".
namespace records {

struct FenError {
    std::size_t column = 0;  // 1-based, in the text given
    std::string message;
};

std::variant<rules::TurnPosition, FenError> ParseFen(std::string_view text);
std::string WriteFen(const rules::TurnPosition& position, Notation notation);

}  // namespace records
