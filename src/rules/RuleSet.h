#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Singleton.h"

namespace rules {

enum class RuleSet : int32_t { Brazilian = 0, English = 1 };

// "Brazilian" or "English"; throws std::out_of_range for any other value.
std::string RuleSetName(RuleSet ruleSet);
// The rule set of that exact name, or none.
std::optional<RuleSet> ParseRuleSet(std::string_view name);

// Throws std::out_of_range naming the value.
[[noreturn]] void NoRuleSet(RuleSet ruleSet);

// The process-wide active rule set and what depends on it. Reading is safe from the computer's
// worker thread; only the main thread changes it, between matches.
class RulesData : public engine::CSingleton<RulesData> {
  public:
    static constexpr const char* QUEUE_NAME_BRAZILIAN = "LiveQueue001";
    static constexpr const char* QUEUE_NAME_ENGLISH = "LiveQueue002";
    static constexpr const char* LOCAKEY_BRAZILIAN = "title_ruleset_brazilian";
    static constexpr const char* LOCAKEY_ENGLISH = "title_ruleset_english";
    static constexpr const char* ICON_BRAZILIAN = "Textures/ICO_GameModeBrazilian_idle";
    static constexpr const char* ICON_ENGLISH = "Textures/ICO_GameModeEng_idle";

    // activeRuleSet = the stored choice; logs the change.
    void UpdateToCurrentRuleSet();

    // Each throws std::out_of_range when activeRuleSet holds no rule set.
    int32_t GetMaximumKingJumpsForActiveRuleSet() const {
        if (activeRuleSet == RuleSet::Brazilian)
            return 7;
        if (activeRuleSet == RuleSet::English)
            return 1;
        NoRuleSet(activeRuleSet);
    }
    bool CanManCaptureBackwards() const {
        if (activeRuleSet == RuleSet::Brazilian)
            return true;
        if (activeRuleSet == RuleSet::English)
            return false;
        NoRuleSet(activeRuleSet);
    }
    std::string GetMatchMakingQueueName() const;
    std::string GetLocaKeyForActiveRuleSet() const;
    // The resource path of the active set's icon; the screen components load and cache it.
    std::string GetIconPathForActiveRuleSet() const;

    RuleSet activeRuleSet = RuleSet::Brazilian;
};

// The player's stored choice of rule set.
class RulesSetConfig {
  public:
    static constexpr const char* RULE_SET_KEY = "rule_set";

    // The stored rule set; Brazilian when none is stored, or (with a warning) when the stored
    // text names no rule set.
    static RuleSet GetRuleSet();
    // Stores the choice and makes it the active rule set.
    static void SetRuleSet(RuleSet ruleSet);
};

}  // namespace rules
