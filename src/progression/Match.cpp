/*
 * Converts a match-history record between its Match form and the stored JSON. ToJson leaves the
 * rule set and match id out when unset; GenerateMatch refuses a record that lacks its basic parts
 * and drops optional values that do not check out.
 */
#include "progression/Match.h"

#include <charconv>

#include "engine/Log.h"
#include "progression/PlayerScore.h"
#include "session/MatchRecorder.h"

namespace progression {
namespace {

// The value's text as a 64-bit integer; 0 when it is none.
int64_t IntegerOf(const nlohmann::json& value) {
    // A number is turned into text first, so that 2 and "2" take the same way; the whole text must
    // parse, so 1.5 and "2x" give 0.
    const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() ? number : 0;
}

// Keys become part of the path an eviction deletes, so only plain timestamps are taken.
std::optional<int64_t> TimestampOf(const std::string& key) {
    int64_t seconds = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), seconds);
    // Comparing with to_string accepts just one spelling per number: "007" parses as 7 but is
    // refused, so Key() rebuilds exactly the key that was read.
    if (key.empty() || error != std::errc() || end != key.data() + key.size() || seconds < 0 ||
        key != std::to_string(seconds))
        return std::nullopt;
    return seconds;
}

}  // namespace

nlohmann::json Match::ToJson() const {
    nlohmann::json record = {{OPPONENTID, OpponentId},
                             {OPPONENT, Opponent},
                             {RESULT, static_cast<int>(Result)},
                             {COLOR, static_cast<int>(Color)}};
    if (RuleSet)
        record[RULESET] = static_cast<int>(*RuleSet);
    if (!MatchId.empty())
        record[MATCHID] = MatchId;
    return record;
}

std::optional<Match> Match::GenerateMatch(const std::string& key, const nlohmann::json& record) {
    if (!record.is_object()) {
        engine::Log::Error("record is null");
        return std::nullopt;
    }
    const std::optional<int64_t> timestamp = TimestampOf(key);
    // These checks come before the lookups below because operator[] on a const object requires the
    // key to exist.
    if (!record.contains(OPPONENT) || !record.contains(RESULT) || !record.contains(COLOR) ||
        !timestamp) {
        engine::Log::Error("some path's are missing, match history");
        return std::nullopt;
    }
    Match match;
    match.Timestamp = *timestamp;
    const nlohmann::json& opponent = record[OPPONENT];
    match.Opponent = opponent.is_string() ? opponent.get<std::string>() : opponent.dump();
    match.Result = static_cast<rules::GameEnd>(IntegerOf(record[RESULT]));
    match.Color = static_cast<settings::ColorSelectionTypes>(IntegerOf(record[COLOR]));
    if (auto id = record.find(OPPONENTID);
        id != record.end() && id->is_string() && IsValidPlayerId(id->get<std::string>()))
        match.OpponentId = id->get<std::string>();
    if (auto ruleSet = record.find(RULESET); ruleSet != record.end()) {
        const int64_t value = IntegerOf(*ruleSet);
        // Another number leaves RuleSet unset, and the rest of the record is still used.
        if (value == 0 || value == 1)
            match.RuleSet = static_cast<rules::RuleSet>(value);
    }
    if (auto id = record.find(MATCHID);
        id != record.end() && id->is_string() && session::IsRecordKey(id->get<std::string>()))
        match.MatchId = id->get<std::string>();
    return match;
}

}  // namespace progression
