#pragma once

#include <cstdint>
#include <string>

namespace progression {

// Time conversions and texts shared by the screens.
class TimeHelper {
  public:
    // "MM : SS": minutes (two digits below ten minutes), " : ", seconds with two digits;
    // negative counts show as 0. 75 gives "01 : 15", 605 gives "10 : 05".
    static std::string GetTimeByCounter(int seconds);
    // Unix time of now, truncated.
    static int64_t GetTimestampSeconds();
    static int64_t GetTimestampMilliseconds();
};

}  // namespace progression
