#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "db/Functions.h"
#include "rules/RuleSet.h"

// The checks of the functions' arguments; each throws an INVALID_ARGUMENT FunctionError.
namespace server::progress::arguments {

db::FunctionError Invalid(const std::string& message);

// The member; throws when data is no object or lacks it.
const nlohmann::json& Member(const nlohmann::json& data, const char* name);
// "RuleSet": 1 English, 0 Brazilian (a number or its text).
rules::RuleSet RuleSet(const nlohmann::json& data);
std::string Name(const nlohmann::json& data);
// A selection id or a Facebook user id: 1 to 32 digits (a text or a whole number).
std::string Avatar(const nlohmann::json& value);
std::int64_t Badge(const nlohmann::json& value);
// One statistic field checked and as stored; throws for an unknown field.
nlohmann::json Statistic(const std::string& name, const nlohmann::json& value);
// "achievementData": achievement names (A0 to A99) → progress counts.
nlohmann::json Achievements(const nlohmann::json& data);

}  // namespace server::progress::arguments
