#pragma once

#include <chrono>

#include "rules/Types.h"

namespace session {

// How the last match ended, kept for the result screen and the statistics after the match
// itself is gone.
struct MatchEnd {
    rules::GameEnd persistentWinner = rules::GameEnd::Running;
    bool gameEnded = false;
    // The side that left or ran out of time, and which of the two happened.
    rules::Players LastLeaver = rules::Players::None;
    bool IsLeaver = false;
    bool IsTimeout = false;
    std::chrono::system_clock::time_point startTime{};
    // Whether the result screen's actions are subscribed.
    bool resultRegistered = false;
};

}  // namespace session
