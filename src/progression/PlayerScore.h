#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "rules/RuleSet.h"

namespace progression {

// A player as the database knows them: the backend player id and the display name.
struct PlayerData {
    static constexpr const char* NAME = "name";

    std::string PlayerID;
    std::string Name;
};

// One "all_scores" record: a running total per rule set, the entry strings the table is ordered
// by, and the avatar and badge choices.
struct PlayerScore : PlayerData {
    static constexpr const char* SCORE_EN = "score";
    static constexpr const char* SCORE_BR = "score_br";
    static constexpr const char* AVATAR = "avatar";
    static constexpr const char* BADGE = "badge";

    int64_t ScoreEn = -1;
    int64_t ScoreBr = -1;
    std::string FullScoreEn;
    std::string FullScoreBr;
    std::string AvatarSelection;
    int BadgeSelection = 0;

    // -1 while the player has no score in that rule set.
    int64_t Score(rules::RuleSet ruleSet) const;
    const std::string& FullScore(rules::RuleSet ruleSet) const;
    void SetScore(rules::RuleSet ruleSet, int64_t score, std::string entry);
};

// The record field that holds the score of a rule set ("score" English, "score_br" Brazilian).
const char* ScoreField(rules::RuleSet ruleSet);

// The ordered text a score is stored as: the score zero-padded to five digits (negative values
// as 0), "_", the submission time in Unix milliseconds. For 0 to 99999 text order is score order
// and equal scores sort by time.
std::string EntryString(int64_t score, int64_t timeMilliseconds);
// The number before the first "_" (the whole text without one); -1 when it is no number.
int64_t EntryScore(std::string_view entry);

// The record read for `playerId`; none when the value is no object or holds no field at all.
std::optional<PlayerScore> ParsePlayerScore(const std::string& playerId,
                                            const nlohmann::json& record);

// Ids that come from other players' data become part of database paths only when they are what
// the backend hands out: 1 to 32 hexadecimal digits.
bool IsValidPlayerId(std::string_view id);

}  // namespace progression
