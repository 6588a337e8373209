#pragma once

#include "store/Sqlite.h"
#include "store/Store.h"

// The players' analytics events, per player and day of receipt, and the batch ids already
// stored, so a batch sent twice counts once.
namespace server::store::analytics {

extern const char* const kSchema;

AnalyticsResult Add(sqlite::Connection& c, const AnalyticsBatch& batch, std::size_t dailyLimit);
std::map<std::string, std::int64_t> Summary(sqlite::Connection& c, const std::string& day);

}  // namespace server::store::analytics
