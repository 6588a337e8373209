/*
 * Looks for a character that is no hexadecimal digit; an empty id has none and needs its own test.
 */
#include "progress/PlayerId.h"

namespace server::progress {

bool ValidPlayerId(std::string_view id) {
    return !id.empty() && id.size() <= 32 &&
           id.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

}  // namespace server::progress
