#include <gtest/gtest.h>

#include <ctime>
#include <random>

#include "http/Security.h"

namespace servertest {
namespace {

// What the C library writes, the form the times always had.
std::string Strftime(server::store::UnixTime t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buffer[40];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

TEST(IsoTimeTest, WritesWhatTheCLibraryWritesAcrossLeapDaysAndTheEdgesOfTheYears) {
    const struct {
        server::store::UnixTime t;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00Z"},          {-1, "1969-12-31T23:59:59Z"},
        {951782400, "2000-02-29T00:00:00Z"},  {951868799, "2000-02-29T23:59:59Z"},
        {1798164123, "2026-12-25T02:02:03Z"}, {253402300799, "9999-12-31T23:59:59Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(server::http::IsoTime(c.t), c.text) << c.t;
    // Years of other lengths, and a spread of times, as the C library writes them.
    for (server::store::UnixTime t :
         {253402300800LL, -30610224001LL, -30610224000LL, -62135596800LL})
        EXPECT_EQ(server::http::IsoTime(t), Strftime(t)) << t;
    std::mt19937_64 random(14);
    std::uniform_int_distribution<server::store::UnixTime> any(-30610224000LL, 253402300799LL);
    for (int i = 0; i < 10000; ++i) {
        auto t = any(random);
        ASSERT_EQ(server::http::IsoTime(t), Strftime(t)) << t;
    }
}

}  // namespace
}  // namespace servertest
