/*
 * Turns the shared group data of a match into a map of texts with their write times, and tells
 * whether a later copy differs from an earlier one. DataChanged compares key by key through
 * WrittenAfter, which reads both times with ParseUtcMillis. The parser checks length and
 * separators before it cuts out fields at fixed positions, so the helpers rely on that order.
 */
#include "online/SharedData.h"

#include <charconv>
#include <chrono>

namespace online {
namespace {

// The number in text[at, at + width), or none unless it is all digits.
std::optional<int> Field(std::string_view text, std::size_t at, std::size_t width) {
    int value = 0;
    const char* begin = text.data() + at;
    auto [end, ec] = std::from_chars(begin, begin + width, value);
    // Parsing may stop early, as at the "a" of "1a", so the end must be checked as well.
    if (ec != std::errc{} || end != begin + width)
        return std::nullopt;
    return value;
}

bool SeparatorsAt(std::string_view text) {
    // Needs at least 17 characters; the caller checks for 20, the length of
    // "2026-12-24T17:30:00Z".
    return text[4] == '-' && text[7] == '-' && text[10] == 'T' && text[13] == ':' &&
           text[16] == ':' && text.back() == 'Z';
}

// The fraction ".f", ".ff" or ".fff" between the seconds and the "Z", as milliseconds.
std::optional<int> Millis(std::string_view fraction) {
    if (fraction.empty())
        return 0;
    if (fraction.size() < 2 || fraction.size() > 4 || fraction[0] != '.')
        return std::nullopt;
    auto digits = Field(fraction, 1, fraction.size() - 1);
    if (!digits)
        return std::nullopt;
    int ms = *digits;
    // Fills up to three digits: ".5" gives 5, then 50, then 500.
    for (std::size_t n = fraction.size() - 1; n < 3; ++n)
        ms *= 10;
    return ms;
}

}  // namespace

SharedData FromGroupData(const backend::GetSharedGroupDataResult& result) {
    SharedData data;
    for (const auto& [key, record] : result.Data)
        data[key] = {record.Value, record.LastUpdated};
    return data;
}

std::optional<int64_t> ParseUtcMillis(std::string_view text) {
    if (text.size() < 20 || !SeparatorsAt(text))
        return std::nullopt;
    const auto year = Field(text, 0, 4), month = Field(text, 5, 2), day = Field(text, 8, 2);
    const auto hour = Field(text, 11, 2), minute = Field(text, 14, 2), second = Field(text, 17, 2);
    // Cuts out what stands between the seconds and the "Z": 24 characters with ".125" give
    // substr(19, 4), and 20 characters give an empty fraction, hence 0.
    const auto ms = Millis(text.substr(19, text.size() - 20));
    // Second 60 is let through for leap seconds and counts as the first second of the next minute.
    if (!year || !month || !day || !hour || !minute || !second || !ms || *hour > 23 ||
        *minute > 59 || *second > 60)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // Refuses days the calendar lacks, such as February 30.
    if (!date.ok())
        return std::nullopt;
    const auto days = std::chrono::sys_days(date).time_since_epoch().count();
    // For 1970-01-02T01:01:01.5Z: 1 day and 1 hour are 25 hours, 1501 minutes, 90060000 ms, and
    // with 1000 and 500 added 90061500.
    return ((static_cast<int64_t>(days) * 24 + *hour) * 60 + *minute) * 60000 + *second * 1000 +
           *ms;
}

bool WrittenAfter(const SharedRecord& later, const SharedRecord& earlier) {
    const auto a = ParseUtcMillis(later.LastUpdated);
    const auto b = ParseUtcMillis(earlier.LastUpdated);
    if (a && b)
        return *a > *b;
    return later.LastUpdated > earlier.LastUpdated;
}

bool DataChanged(const SharedData& before, const SharedData& now) {
    if (before.size() != now.size())
        return true;
    // With equal sizes, a key swapped for another still shows up as one missing from before. A
    // record with an unchanged time counts as unchanged; its Value is not compared.
    for (const auto& [key, record] : now) {
        const auto old = before.find(key);
        if (old == before.end() || WrittenAfter(record, old->second))
            return true;
    }
    return false;
}

}  // namespace online
