#include <stdexcept>

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "rules/RuleSet.h"

namespace rules {
void NoRuleSet(RuleSet ruleSet) {
    throw std::out_of_range("activeRuleSet: " + std::to_string(static_cast<int32_t>(ruleSet)) +
                            " is not a rule set");
}

std::string RuleSetName(RuleSet ruleSet) {
    switch (ruleSet) {
        case RuleSet::Brazilian:
            return "Brazilian";
        case RuleSet::English:
            return "English";
    }
    NoRuleSet(ruleSet);
}

std::optional<RuleSet> ParseRuleSet(std::string_view name) {
    if (name == "Brazilian")
        return RuleSet::Brazilian;
    if (name == "English")
        return RuleSet::English;
    return std::nullopt;
}

void RulesData::UpdateToCurrentRuleSet() {
    activeRuleSet = RulesSetConfig::GetRuleSet();
    engine::Log::Info("[RuleSets] Active Rule Set set to: " + RuleSetName(activeRuleSet));
}

std::string RulesData::GetMatchMakingQueueName() const {
    switch (activeRuleSet) {
        case RuleSet::Brazilian:
            return QUEUE_NAME_BRAZILIAN;
        case RuleSet::English:
            return QUEUE_NAME_ENGLISH;
    }
    NoRuleSet(activeRuleSet);
}

std::string RulesData::GetLocaKeyForActiveRuleSet() const {
    switch (activeRuleSet) {
        case RuleSet::Brazilian:
            return LOCAKEY_BRAZILIAN;
        case RuleSet::English:
            return LOCAKEY_ENGLISH;
    }
    NoRuleSet(activeRuleSet);
}

std::string RulesData::GetIconPathForActiveRuleSet() const {
    switch (activeRuleSet) {
        case RuleSet::Brazilian:
            return ICON_BRAZILIAN;
        case RuleSet::English:
            return ICON_ENGLISH;
    }
    NoRuleSet(activeRuleSet);
}

RuleSet RulesSetConfig::GetRuleSet() {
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
    engine::PreferenceStore::Get().SetString(RULE_SET_KEY, RuleSetName(ruleSet));
    RulesData::Instance().UpdateToCurrentRuleSet();
}

}  // namespace rules
