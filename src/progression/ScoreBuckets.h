#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace progression {

// One child "Bucket<Index>" of "ranks/<en|br>/meta": a score range and how many players hold a
// score in it.
struct ScoreBucket {
    static constexpr const char* MAX = "MaxScore";
    static constexpr const char* MIN = "MinScore";
    static constexpr const char* COUNTER = "Counter";
    static constexpr const char* NAME = "Bucket";

    int64_t MaxScore = 0;
    int64_t MinScore = 0;
    int64_t Counter = 0;
    int Index = 0;
};

// One bucket's players per score ("ranks/<en|br>/buckets/Bucket<Index>").
struct ScoreDistribution {
    int Index = 0;
    std::map<int64_t, int64_t> Distribution;
};

// The index of a "Bucket<n>" key; none for any other key.
std::optional<int> BucketIndex(std::string_view key);

// The buckets of a meta answer in key order; children missing a field are dropped (logged).
std::vector<ScoreBucket> ParseBuckets(const nlohmann::json& meta);
// None when the answer is no object or holds no entry.
std::optional<ScoreDistribution> ParseDistribution(int index, const nlohmann::json& value);

// The rank as far as the bucket list tells it: 1 + the players of every bucket that starts
// above the score, and the bucket the score falls in (the last that holds it), if any.
struct BucketRank {
    int64_t Rank = 1;
    std::optional<int> OwnBucket;
};
BucketRank RankFromBuckets(const std::vector<ScoreBucket>& buckets, int64_t score);

// The distinct higher scores held in the own bucket: each score above `score` with players
// counts once. A distribution of fewer than two entries adds nothing.
int64_t CalculateRank(const ScoreDistribution& distribution, int64_t score);

}  // namespace progression
