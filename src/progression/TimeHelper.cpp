/*
 * Formats a count of seconds for display and reads the system clock as whole Unix seconds or
 * milliseconds.
 */
#include "progression/TimeHelper.h"

#include <algorithm>
#include <chrono>

namespace progression {

std::string TimeHelper::GetTimeByCounter(int seconds) {
    // Clamped before the split, since C++ division keeps the sign: -5 would leave a rest of -5 and
    // show "00 : 0-5".
    seconds = std::max(seconds, 0);
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    return (minutes < 10 ? "0" : "") + std::to_string(minutes) + " : " + (rest < 10 ? "0" : "") +
           std::to_string(rest);
}

int64_t TimeHelper::GetTimestampSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t TimeHelper::GetTimestampMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace progression
