/*
 * Checks the text that a count of seconds turns into, one table row per case, with the input
 * printed on a mismatch.
 */
#include <gtest/gtest.h>

#include <climits>

#include "progression/TimeHelper.h"

namespace progression {
namespace {

TEST(TimeHelper, ClockTextHasTwoDigitSecondsAndTwoDigitMinutesBelowTenMinutes) {
    // Minutes are padded to two digits but not capped: INT_MAX is 35791394 * 60 + 7. The negative
    // counts read as zero.
    struct Case {
        int seconds;
        const char* text;
    } cases[] = {
        {0, "00 : 00"},       {1, "00 : 01"},
        {59, "00 : 59"},      {60, "01 : 00"},
        {75, "01 : 15"},      {180, "03 : 00"},
        {599, "09 : 59"},     {600, "10 : 00"},
        {605, "10 : 05"},     {6000, "100 : 00"},
        {-1, "00 : 00"},      {-605, "00 : 00"},
        {INT_MIN, "00 : 00"}, {INT_MAX, "35791394 : 07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeHelper::GetTimeByCounter(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace progression
