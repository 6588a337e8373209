// The indexed reads of the score table answer as the general ordered query does.
#include <gtest/gtest.h>

#include <random>

#include "db/Query.h"
#include "progress/ScoreTable.h"

namespace {

using nlohmann::json;
using server::db::Query;
using server::progress::ScoreTable;

// Builds up to 300 records from the caller's engine, so a fixed seed gives the same table on each
// run. Scores run from "00010_17" to "00029_17": twenty values shared by roughly 225 records,
// which makes a limit likely to cut through a group of ties.
json RandomTable(std::mt19937& random) {
    json all = json::object();
    for (int i = 0; i < 300; ++i) {
        json record = {{"name", "n" + std::to_string(i)}};
        // Few distinct entries, so that ties and records without a score are common.
        if (random() % 4 != 0)
            record["score"] = "000" + std::to_string(10 + random() % 20) + "_17";
        if (random() % 3 == 0)
            record["score_br"] = "0000" + std::to_string(random() % 10);
        // Some keys are whole numbers, which sort before the others.
        auto id = random() % 5 == 0 ? std::to_string(random() % 1000) : "A" + std::to_string(i);
        // Whole-number keys come from 0 to 999 and can repeat. A later record then replaces the
        // earlier one, so the table may hold fewer than 300.
        all[id] = record;
    }
    return all;
}

TEST(ScoreTableTest, OrderedBoundedReadsEqualTheGeneralQuery) {
    std::mt19937 random(3);
    auto all = RandomTable(random);
    ScoreTable table;
    table.Load(all);
    // Bounds are JSON text, hence the inner quotes. "99999_" lies above all generated scores and
    // cuts nothing off, "00015_17" can equal a score exactly and so tests that the bound is
    // inclusive, and the start "00020_" with the end "00010_" leaves an empty range. The bounds
    // null and 3 are compared with scores of another type.
    const std::vector<std::map<std::string, std::string>> queries = {
        {{"orderBy", "\"score\""}, {"endAt", "\"99999_\""}, {"limitToLast", "10"}},
        {{"orderBy", "\"score\""}, {"endAt", "\"00015_17\""}, {"limitToLast", "10"}},
        {{"orderBy", "\"score\""}, {"startAt", "\"00015_17\""}, {"limitToFirst", "10"}},
        {{"orderBy", "\"score\""}, {"equalTo", "\"00012_17\""}},
        {{"orderBy", "\"score\""}, {"limitToFirst", "500"}},
        {{"orderBy", "\"score\""}, {"startAt", "\"00020_\""}, {"endAt", "\"00010_\""}},
        {{"orderBy", "\"score_br\""}, {"endAt", "\"99999_\""}, {"limitToLast", "100"}},
        {{"orderBy", "\"score_br\""}, {"startAt", "null"}, {"limitToFirst", "7"}},
        {{"orderBy", "\"score_br\""}, {"startAt", "3"}, {"limitToFirst", "7"}},
    };
    for (auto& parameters : queries) {
        auto query = Query::Parse(parameters);
        auto fast = table.Read(query);
        // An empty result means the table has no index for the query, as for "name" and "$key"
        // below, so it must be ruled out before the dereference.
        ASSERT_TRUE(fast);
        EXPECT_EQ(fast->dump(), query.Apply(all).dump()) << parameters.begin()->second;
    }
    EXPECT_FALSE(table.Read(Query::Parse({{"orderBy", "\"name\""}})));
    EXPECT_FALSE(table.Read(Query::Parse({{"orderBy", "\"$key\""}})));
}

TEST(ScoreTableTest, ReplacedAndRemovedRecordsLeaveTheIndexes) {
    ScoreTable table;
    table.Put("A", {{"score", "00005_1"}});
    table.Put("B", {{"score", "00007_1"}});
    // A's score moves from 00005_1 to 00009_1. The new entry has to rank above B's 00007_1 for A
    // to be the last record.
    table.Put("A", {{"score", "00009_1"}});
    auto last = Query::Parse({{"orderBy", "\"score\""}, {"limitToLast", "1"}});
    EXPECT_EQ(table.Read(last)->dump(), R"({"A":{"score":"00009_1"}})");
    // Putting null removes the record. Had its 00009_1 entry stayed in the index, the next read
    // would not reach B.
    table.Put("A", nullptr);
    EXPECT_EQ(table.Read(last)->dump(), R"({"B":{"score":"00007_1"}})");
    EXPECT_TRUE(table.Find("A").is_null());
}

}  // namespace
