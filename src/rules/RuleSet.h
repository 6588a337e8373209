#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Singleton.h"

namespace rules {

enum class RuleSet : int32_t { Brazilian = 0, English = 1 };

// Everything that differs between the rule sets, one row per set. A match, the computer, the
// server and the screens ask the row instead of comparing RuleSet values.
struct RuleSetRow {
    RuleSet ruleSet = RuleSet::Brazilian;
    const char* name = "";        // stored under "rule_set" and shown in logs
    const char* optionName = "";  // the command-line spelling
    int32_t kingRange = 1;        // how far a king moves and captures
    bool menCaptureBackwards = false;
    bool whiteMovesFirst = true;  // else black does
    const char* queueName = "";   // the matchmaking queue
    const char* locaKey = "";     // the text key of its title
    const char* iconPath = "";    // the resource path of its icon
    // Ends the names of its game analytics events.
    const char* analyticsSuffix = "";
};

inline constexpr std::array<RuleSetRow, 2> RuleSetRows{{
    {RuleSet::Brazilian, "Brazilian", "brazilian", 7, true, true, "LiveQueue001",
     "title_ruleset_brazilian", "Textures/ICO_GameModeBrazilian_idle", ""},
    {RuleSet::English, "English", "english", 1, false, false, "LiveQueue002",
     "title_ruleset_english", "Textures/ICO_GameModeEng_idle", "_en"},
}};

// The row of a rule set; throws std::out_of_range for a value that is no rule set.
const RuleSetRow& RuleSetOf(RuleSet ruleSet);
// The row named so, by its stored name ("English") or its command-line name ("english"); none
// for any other text.
std::optional<RuleSetRow> FindRuleSet(std::string_view name);

// "Brazilian" or "English"; throws std::out_of_range for any other value.
std::string RuleSetName(RuleSet ruleSet);
// The rule set of that exact stored name, or none.
std::optional<RuleSet> ParseRuleSet(std::string_view name);

// Throws std::out_of_range naming the value.
[[noreturn]] void NoRuleSet(RuleSet ruleSet);

// The process-wide active rule set of the game's own match and what depends on it. Reading is
// safe from the computer's worker thread; only the main thread changes it, between matches.
class RulesData : public engine::CSingleton<RulesData> {
  public:
    static constexpr const char* QUEUE_NAME_BRAZILIAN = RuleSetRows[0].queueName;
    static constexpr const char* QUEUE_NAME_ENGLISH = RuleSetRows[1].queueName;
    static constexpr const char* LOCAKEY_BRAZILIAN = RuleSetRows[0].locaKey;
    static constexpr const char* LOCAKEY_ENGLISH = RuleSetRows[1].locaKey;
    static constexpr const char* ICON_BRAZILIAN = RuleSetRows[0].iconPath;
    static constexpr const char* ICON_ENGLISH = RuleSetRows[1].iconPath;

    // activeRuleSet = the stored choice; logs the change.
    void UpdateToCurrentRuleSet();

    // The active row; each query below throws std::out_of_range when activeRuleSet holds no
    // rule set.
    const RuleSetRow& Active() const { return RuleSetOf(activeRuleSet); }
    int32_t GetMaximumKingJumpsForActiveRuleSet() const { return Active().kingRange; }
    bool CanManCaptureBackwards() const { return Active().menCaptureBackwards; }
    std::string GetMatchMakingQueueName() const { return Active().queueName; }
    std::string GetLocaKeyForActiveRuleSet() const { return Active().locaKey; }
    // The resource path of the active set's icon; the screen components load and cache it.
    std::string GetIconPathForActiveRuleSet() const { return Active().iconPath; }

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
