/*
 * Rule set values and names are resolved against the RuleSetRows table, and the player's choice is
 * kept in the preference store. A change goes through the store: SetRuleSet writes the name, then
 * UpdateToCurrentRuleSet reads it back into activeRuleSet.
 */
#include <stdexcept>

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "rules/RuleSet.h"

namespace rules {
void NoRuleSet(RuleSet ruleSet) {
    throw std::out_of_range("activeRuleSet: " + std::to_string(static_cast<int32_t>(ruleSet)) +
                            " is not a rule set");
}

// The reference points into the constant table, so it stays valid for the whole run.
const RuleSetRow& RuleSetOf(RuleSet ruleSet) {
    for (const RuleSetRow& row : RuleSetRows) {
        if (row.ruleSet == ruleSet)
            return row;
    }
    NoRuleSet(ruleSet);
}

std::optional<RuleSetRow> FindRuleSet(std::string_view name) {
    for (const RuleSetRow& row : RuleSetRows) {
        if (name == row.name || name == row.optionName)
            return row;
    }
    return std::nullopt;
}

std::string RuleSetName(RuleSet ruleSet) {
    return RuleSetOf(ruleSet).name;
}

// Unlike FindRuleSet it ignores the command-line spelling: "English" is found, "english" is not.
std::optional<RuleSet> ParseRuleSet(std::string_view name) {
    for (const RuleSetRow& row : RuleSetRows) {
        if (name == row.name)
            return row.ruleSet;
    }
    return std::nullopt;
}

void RulesData::UpdateToCurrentRuleSet() {
    activeRuleSet = RulesSetConfig::GetRuleSet();
    engine::Log::Info("[RuleSets] Active Rule Set set to: " + RuleSetName(activeRuleSet));
}

RuleSet RulesSetConfig::GetRuleSet() {
    // A missing key yields the default's own name, which parses, so no warning is logged.
    const std::string stored =
        engine::PreferenceStore::Get().GetString(RULE_SET_KEY, RuleSetName(RuleSet::Brazilian));
    if (const auto parsed = ParseRuleSet(stored))
        return *parsed;
    // Only SetRuleSet writes the key, so this is a damaged store: play on with the default.
    engine::Log::Warning("[RuleSets] Stored rule set \"" + stored +
                         "\" is not a rule set; using Brazilian.");
    return RuleSet::Brazilian;
}

void RulesSetConfig::SetRuleSet(RuleSet ruleSet) {
    // For a value without a row RuleSetName throws before anything is stored.
    engine::PreferenceStore::Get().SetString(RULE_SET_KEY, RuleSetName(ruleSet));
    RulesData::Instance().UpdateToCurrentRuleSet();
}

}  // namespace rules
