#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "match/Referee.h"

namespace server::match {

// The steps of a turn from its two texts: ";"-separated squares "X/Y" (digits 1 to 8), as many
// starts in source as landings in target, 1 to 12 of each. None for anything else.
std::optional<std::vector<Step>> ParseTurn(std::string_view source, std::string_view target);

}  // namespace server::match
