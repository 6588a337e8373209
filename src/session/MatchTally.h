#pragma once

#include <cstdint>

namespace session {

// The counters of a match that the result screen and the statistics read. The match controller
// keeps two: the running match's, and the persistent one that outlives a restart of the screen
// and a resumed game.
struct MatchTally {
    int32_t RoundsCountPlayer = 0;
    int32_t TokenCaptureCountPlayerBlack = 0;
    int32_t TokenCaptureCountPlayerWhite = 0;

    bool operator==(const MatchTally&) const = default;
};

}  // namespace session
