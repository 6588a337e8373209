#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "rules/RuleSet.h"
#include "rules/Types.h"
#include "settings/Difficulty.h"

namespace progression {

// One record of the match history: "all_matches" › own id › the match end in Unix seconds.
struct Match {
    static constexpr const char* OPPONENTID = "PlayerId";
    static constexpr const char* OPPONENT = "Opponent";
    static constexpr const char* RESULT = "Result";
    static constexpr const char* COLOR = "Color";
    // Not every record has it: those written before it was added show no rule set.
    static constexpr const char* RULESET = "RuleSet";
    // The match's key among the game records of this device; older records have none.
    static constexpr const char* MATCHID = "MatchID";

    int64_t Timestamp = 0;
    // Empty when the record's id is no player id (1 to 32 hexadecimal digits).
    std::string OpponentId;
    std::string Opponent;
    rules::GameEnd Result = rules::GameEnd::Running;
    settings::ColorSelectionTypes Color = settings::ColorSelectionTypes::Black;
    std::optional<rules::RuleSet> RuleSet;
    // Empty when the record has none that is a record key (see session::IsRecordKey).
    std::string MatchId;

    // The record's key, the timestamp as a decimal string.
    std::string Key() const { return std::to_string(Timestamp); }
    // The children as stored; "Result", "Color" and "RuleSet" as integers.
    nlohmann::json ToJson() const;

    // None (with an error line) for a record that is no object, lacks "Opponent", "Result" or
    // "Color", or whose key is no timestamp.
    static std::optional<Match> GenerateMatch(const std::string& key, const nlohmann::json& record);
};

}  // namespace progression
