#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/Pdn.h"
#include "rules/RuleSet.h"
#include "rules/Turn.h"

// The record of a finished match, from the turns as they were played.
namespace records {

struct MatchFacts {
    rules::RuleSet ruleSet = rules::RuleSet::English;
    std::string event{};  // "Quick match", "Computer (Hard)", ...
    std::string site{};
    std::string date{};  // "2026.12.24"
    std::string round = "-";
    std::string white{};
    std::string black{};
    // On the record's board (White on rows 1 to 3); none for the opening position.
    std::optional<rules::TurnPosition> start{};
    std::vector<std::vector<rules::TurnStep>> turns{};
    rules::GameEnd end = rules::GameEnd::Running;  // Player2Wins: White won
};

// The game with its tags in the usual order; none when a turn is not one the rules allow from
// where the previous one left the board.
std::optional<PdnGame> RecordOf(const MatchFacts& facts);

// "1-0" when the colour that opens a game of this rule set won, "0-1" when the other did,
// "1/2-1/2" for a draw and "*" for a game still running.
std::string ResultToken(rules::RuleSet ruleSet, rules::GameEnd end);

}  // namespace records
