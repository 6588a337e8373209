/*
 * Joins event names and their details with "_"; the rule set's suffix is appended as it is, so it
 * must bring its own separator.
 */
#include "platform/AnalyticsNames.h"

namespace platform {

std::string GameEventName(const std::string& sdkEvent, int difficulty, session::GameSetup setup,
                          rules::RuleSet ruleSet) {
    return sdkEvent + "_" + std::to_string(difficulty) + "_" + session::GameSetupName(setup) +
           rules::RuleSetOf(ruleSet).analyticsSuffix;
}

std::string ProfileEventName(const std::string& sdkEvent, const std::string& suffix) {
    return sdkEvent + "_" + suffix;
}

}  // namespace platform
