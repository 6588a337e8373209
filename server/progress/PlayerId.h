#pragma once

#include <string_view>

namespace server::progress {

// A player id as the title API hands them out: 1 to 32 hexadecimal digits. Only such ids become
// part of a database path.
bool ValidPlayerId(std::string_view id);

}  // namespace server::progress
