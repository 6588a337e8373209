#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace server::progress {

// The score with at least five digits, "_" and the time in Unix milliseconds: texts in score
// order for 0 to 99999, equal scores in the order they were reached.
std::string EntryString(std::int64_t score, std::int64_t timeMs);

// The score of an entry string (the text before the first "_"); none for anything else,
// negative scores included.
std::optional<std::int64_t> EntryScore(const nlohmann::json& entry);

}  // namespace server::progress
