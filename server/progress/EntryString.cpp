/*
 * Writes a score and its time as one sortable text and reads the score back.
 */
#include "progress/EntryString.h"

#include <charconv>

namespace server::progress {

std::string EntryString(std::int64_t score, std::int64_t timeMs) {
    auto digits = std::to_string(score);
    // 42 becomes "00042", so texts sort like numbers; 123456 keeps its six digits.
    if (digits.size() < 5)
        digits.insert(0, 5 - digits.size(), '0');
    return digits + "_" + std::to_string(timeMs);
}

std::optional<std::int64_t> EntryScore(const nlohmann::json& entry) {
    if (!entry.is_string())
        return std::nullopt;
    const auto& text = entry.get_ref<const std::string&>();
    auto end = text.find('_');
    // "00042_17" gives "00042", read as 42; without a "_" the whole text must be the number.
    auto number = text.substr(0, end);
    std::int64_t value = 0;
    auto [last, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || ec != std::errc() || last != number.data() + number.size() || value < 0)
        return std::nullopt;
    return value;
}

}  // namespace server::progress
