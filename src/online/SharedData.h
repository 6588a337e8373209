#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "backend/PlayFabModels.h"

namespace online {

// One record of a match's shared data: its text and when it was last written.
struct SharedRecord {
    std::string Value;
    std::string LastUpdated;  // ISO 8601 UTC, e.g. "2026-12-24T17:30:00.125Z"
};
using SharedData = std::map<std::string, SharedRecord>;

SharedData FromGroupData(const backend::GetSharedGroupDataResult& result);

// Milliseconds since 1970 of "YYYY-MM-DDTHH:MM:SS[.fff]Z"; none for any other text.
std::optional<int64_t> ParseUtcMillis(std::string_view text);

// Whether `later` was written after `earlier`. Times that do not parse are compared as text,
// which orders the fixed format the server writes.
bool WrittenAfter(const SharedRecord& later, const SharedRecord& earlier);

// The data changed: another number of records, a key that is new, or a record written later.
bool DataChanged(const SharedData& before, const SharedData& now);

}  // namespace online
