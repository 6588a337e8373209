/*
 * Checks the JSON arguments of the player functions before anything is built from them, and gives
 * back plain values or JSON ready to store. Each check refuses by throwing what Invalid makes;
 * Member fetches a required member, and Digits and Count hold tests that several checks share.
 * Accepted statistic names become part of a database path in Progress, so unknown ones are refused
 * here.
 */
#include "progress/Arguments.h"

#include <array>
#include <charconv>
#include <string_view>

namespace server::progress::arguments {

using nlohmann::json;

namespace {

constexpr size_t kMaxName = 64;
constexpr std::int64_t kMaxCount = 1'000'000'000;

bool Digits(std::string_view text, size_t most) {
    return !text.empty() && text.size() <= most &&
           text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "3_0_1_12": four counts joined by "_".
bool CounterString(std::string_view text) {
    // With "3_0_1_12", parts 0 to 2 each need a "_" after them and cut off "3_", "0_" and "1_";
    // part 3 must have none and takes "12". So "3_0_1" fails at part 2, and a fifth count fails at
    // part 3.
    for (int part = 0; part < 4; ++part) {
        auto end = text.find('_');
        if ((part < 3) != (end != std::string_view::npos) || !Digits(text.substr(0, end), 9))
            return false;
        text.remove_prefix(part < 3 ? end + 1 : text.size());
    }
    return true;
}

// The type is tested first, so 3.0 and "3" are refused. Both bounds are included.
std::int64_t Count(const std::string& name, const json& value, std::int64_t lowest) {
    if (!value.is_number_integer() || value.get<std::int64_t>() < lowest ||
        value.get<std::int64_t>() > kMaxCount)
        throw Invalid(name + " must be a whole number from " + std::to_string(lowest));
    return value.get<std::int64_t>();
}

}  // namespace

// Makes the error without throwing it; the callers write the throw.
db::FunctionError Invalid(const std::string& message) {
    return db::FunctionError(400, "INVALID_ARGUMENT", message);
}

const json& Member(const json& data, const char* name) {
    // On a const object, operator[] with a missing name is undefined, so contains comes first. The
    // returned reference points into data.
    if (!data.is_object() || !data.contains(name))
        throw Invalid(std::string(name) + " is missing");
    return data[name];
}

rules::RuleSet RuleSet(const json& data) {
    const auto& value = Member(data, "RuleSet");
    // JSON numbers compare by value, so 1.0 passes as 1; true is a boolean and does not.
    if (value == 1 || value == "1")
        return rules::RuleSet::English;
    if (value == 0 || value == "0")
        return rules::RuleSet::Brazilian;
    throw Invalid("RuleSet must be 1 (English) or 0 (Brazilian)");
}

std::string Name(const json& data) {
    const auto& value = Member(data, "name");
    // get_ref throws on another type, so is_string must come first. The size counts bytes: 32
    // two-byte UTF-8 letters fill the limit.
    if (!value.is_string() || value.get_ref<const std::string&>().empty() ||
        value.get_ref<const std::string&>().size() > kMaxName)
        throw Invalid("name must be a text of 1 to " + std::to_string(kMaxName) + " bytes");
    return value.get<std::string>();
}

std::string Avatar(const json& value) {
    // The JSON parser stores a whole number without a minus sign as unsigned, so -5 and 2.5 end in
    // the refusal.
    if (value.is_number_unsigned())
        return std::to_string(value.get<std::uint64_t>());
    if (value.is_string() && Digits(value.get_ref<const std::string&>(), 32))
        return value.get<std::string>();
    throw Invalid("avatar must be a selection id or a Facebook user id");
}

std::int64_t Badge(const json& value) {
    return Count("badge", value, 0);
}

json Statistic(const std::string& name, const json& value) {
    static const std::array<const char*, 3> counters = {"wins", "draws", "defeats"};
    static const std::array<const char*, 6> numbers = {
        "inAppTime", "inGameTime", "gamesInTotal", "gamesQuit", "currentGameTurns", "winStreak"};
    for (auto* counter : counters)
        if (name == counter) {
            if (!value.is_string() || !CounterString(value.get_ref<const std::string&>()))
                throw Invalid(name + " must be four counts joined by _");
            return value;
        }
    for (auto* number : numbers)
        if (name == number)
            return Count(name, value, -1);
    if (name == "winAllDifficulties") {
        if (value.is_boolean())
            return value;
        // Makes sure of a whole number before it is compared with 7.
        Count(name, value, 0);
        if (value.get<std::int64_t>() > 7)
            throw Invalid("winAllDifficulties must be true, false or a flag from 0 to 7");
        return value;
    }
    throw Invalid("unknown statistic " + name);
}

json Achievements(const json& data) {
    const auto& value = Member(data, "achievementData");
    if (!value.is_object())
        throw Invalid("achievementData must be an object");
    // One bad entry refuses the whole object; an empty object passes.
    for (auto& [name, count] : value.items()) {
        int number = -1;
        // Skips the first letter, so "A12" leaves "12". An empty name skips nothing, as substr(1)
        // would throw on it.
        auto digits = std::string_view(name).substr(name.empty() ? 0 : 1);
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // "A7" and "A12" pass; "A07" has a leading zero, "A123" too many digits and "A" none. So
        // no number has two spellings.
        if (name.empty() || name[0] != 'A' || !Digits(digits, 2) || ec != std::errc() ||
            end != digits.data() + digits.size() || (digits.size() > 1 && digits[0] == '0'))
            throw Invalid("unknown achievement " + name);
        Count(name, count, 0);
    }
    return value;
}

}  // namespace server::progress::arguments
