#include "progression/TimeHelper.h"

#include <algorithm>

namespace progression {

std::string TimeHelper::GetTimeByCounter(int seconds) {
    seconds = std::max(seconds, 0);
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    return (minutes < 10 ? "0" : "") + std::to_string(minutes) + " : " + (rest < 10 ? "0" : "") +
           std::to_string(rest);
}

}  // namespace progression
