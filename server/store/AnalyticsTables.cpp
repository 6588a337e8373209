/*
 * Stores batches of analytics events and counts a day's events by name. Add decides and writes
 * inside one transaction: it looks for the batch id, then counts what the player already has for
 * that day, and inserts the batch row and its events once both checks pass. Summary reads the
 * event rows alone.
 */
#include "store/AnalyticsTables.h"

namespace server::store::analytics {

const char* const kSchema =
    R"(CREATE TABLE analytics_batches (
         playfab_id TEXT NOT NULL,
         batch_id TEXT NOT NULL,
         day TEXT NOT NULL,
         PRIMARY KEY (playfab_id, batch_id)) WITHOUT ROWID;
       CREATE TABLE analytics_events (
         playfab_id TEXT NOT NULL,
         day TEXT NOT NULL,
         name TEXT NOT NULL,
         time INTEGER NOT NULL,
         parameters TEXT NOT NULL);
       CREATE INDEX analytics_events_player_day ON analytics_events(playfab_id, day);
       CREATE INDEX analytics_events_day ON analytics_events(day, name);)";

namespace {

bool Known(sqlite::Connection& c, const AnalyticsBatch& batch) {
    auto s = c.Prepare("SELECT 1 FROM analytics_batches WHERE playfab_id = ?1 AND batch_id = ?2");
    s.Bind(1, batch.playFabId).Bind(2, batch.batchId);
    return s.Step();
}

std::int64_t CountOfDay(sqlite::Connection& c, const AnalyticsBatch& batch) {
    auto s = c.Prepare("SELECT COUNT(*) FROM analytics_events WHERE playfab_id = ?1 AND day = ?2");
    s.Bind(1, batch.playFabId).Bind(2, batch.day);
    return s.Step() ? s.Int(0) : 0;
}

}  // namespace

AnalyticsResult Add(sqlite::Connection& c, const AnalyticsBatch& batch, std::size_t dailyLimit) {
    sqlite::Transaction t(c);
    // The id is checked before the limit, so a batch sent again after the day has filled up is
    // still answered Duplicate, not OverDailyLimit.
    if (Known(c, batch))
        return AnalyticsResult::Duplicate;
    const auto count = CountOfDay(c, batch);
    // A batch goes in whole or not at all: with a limit of 1000 and 990 stored, 10 events just fit
    // and 11 are refused. A refused batch leaves no id behind, so the same id can be sent again.
    if (static_cast<std::size_t>(count) + batch.events.size() > dailyLimit)
        return AnalyticsResult::OverDailyLimit;
    c.Prepare("INSERT INTO analytics_batches (playfab_id, batch_id, day) VALUES (?1, ?2, ?3)")
        .Bind(1, batch.playFabId)
        .Bind(2, batch.batchId)
        .Bind(3, batch.day)
        .Run();
    for (const AnalyticsEvent& event : batch.events) {
        c.Prepare(
             "INSERT INTO analytics_events (playfab_id, day, name, time, parameters) "
             "VALUES (?1, ?2, ?3, ?4, ?5)")
            .Bind(1, batch.playFabId)
            .Bind(2, batch.day)
            .Bind(3, event.name)
            .Bind(4, static_cast<std::int64_t>(event.time))
            .Bind(5, event.parameters)
            .Run();
    }
    t.Commit();
    return AnalyticsResult::Stored;
}

// A name without events that day has no entry, and a day without events gives an empty map.
std::map<std::string, std::int64_t> Summary(sqlite::Connection& c, const std::string& day) {
    auto s = c.Prepare("SELECT name, COUNT(*) FROM analytics_events WHERE day = ?1 GROUP BY name");
    s.Bind(1, day);
    std::map<std::string, std::int64_t> out;
    while (s.Step())
        out[s.Text(0)] = s.Int(1);
    return out;
}

}  // namespace server::store::analytics
