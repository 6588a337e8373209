#pragma once

#include <string>

namespace progression {

// Time conversions and texts shared by the screens.
class TimeHelper {
  public:
    // "MM : SS": minutes (two digits below ten minutes), " : ", seconds with two digits;
    // negative counts show as 0. 75 gives "01 : 15", 605 gives "10 : 05".
    static std::string GetTimeByCounter(int seconds);
};

}  // namespace progression
