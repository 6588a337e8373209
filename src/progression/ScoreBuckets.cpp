/*
 * Turns the JSON answers about score buckets into typed values and computes ranks from them,
 * keeping no state between calls. ParseBuckets yields the sorted list that RankFromBuckets walks
 * for a first rank and the bucket holding the score; ParseDistribution yields that bucket's
 * scores, from which CalculateRank gets the amount to add. Entries that do not parse are left out,
 * so one bad child does not spoil the rest of an answer.
 */
#include "progression/ScoreBuckets.h"

#include <algorithm>
#include <charconv>

#include "engine/Log.h"

namespace progression {
namespace {

// Numbers sent as text count too: "120" gives 120, while "", "12a" and text beyond the int64 range
// give none, since from_chars must consume the whole string without error. A float loses its
// fraction, so 7.9 becomes 7.
std::optional<int64_t> Integer(const nlohmann::json& value) {
    if (value.is_number_integer())
        return value.get<int64_t>();
    if (value.is_number_float())
        return static_cast<int64_t>(value.get<double>());
    if (!value.is_string())
        return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

}  // namespace

std::optional<int> BucketIndex(std::string_view key) {
    const std::string_view prefix = ScoreBucket::NAME;
    if (key.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    // "Bucket12" leaves "12" and gives 12; "Bucket" alone and "Bucket1x" give none.
    const std::string_view digits = key.substr(prefix.size());
    int index = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return index;
}

std::vector<ScoreBucket> ParseBuckets(const nlohmann::json& meta) {
    std::vector<ScoreBucket> buckets;
    if (!meta.is_object())
        return buckets;
    for (const auto& [key, child] : meta.items()) {
        const std::optional<int> index = BucketIndex(key);
        if (!index || !child.is_object() || !child.contains(ScoreBucket::COUNTER) ||
            !child.contains(ScoreBucket::MAX) || !child.contains(ScoreBucket::MIN)) {
            engine::Log::Warning("some path's are missing, score bucket");
            continue;
        }
        auto counter = Integer(child[ScoreBucket::COUNTER]);
        auto max = Integer(child[ScoreBucket::MAX]);
        auto min = Integer(child[ScoreBucket::MIN]);
        if (!counter || !max || !min) {
            engine::Log::Warning("some path's are missing, score bucket");
            continue;
        }
        // The braces fill ScoreBucket in declaration order, maximum before minimum, so reordering
        // its fields means changing this line too.
        buckets.push_back({*max, *min, *counter, *index});
    }
    // The server's object carries no order; keys sort by their number, as the bucket list runs.
    std::stable_sort(buckets.begin(), buckets.end(),
                     [](const ScoreBucket& a, const ScoreBucket& b) { return a.Index < b.Index; });
    return buckets;
}

std::optional<ScoreDistribution> ParseDistribution(int index, const nlohmann::json& value) {
    if (!value.is_object() || value.empty())
        return std::nullopt;
    ScoreDistribution distribution{index, {}};
    for (const auto& [key, count] : value.items()) {
        // Object keys are text; wrapping the key as a JSON string sends it through the same
        // parsing as the count.
        auto score = Integer(nlohmann::json(key));
        auto players = Integer(count);
        if (score && players)
            distribution.Distribution[*score] = *players;
    }
    return distribution;
}

BucketRank RankFromBuckets(const std::vector<ScoreBucket>& buckets, int64_t score) {
    BucketRank result;
    for (const ScoreBucket& bucket : buckets) {
        // With ranges 0-99, 100-199 and 200-299 holding 50, 20 and 5 players, score 120 gives rank
        // 1 + 5 = 6 and the middle bucket as its own.
        if (bucket.MinScore > score)
            result.Rank += bucket.Counter;
        if (bucket.MinScore <= score && score <= bucket.MaxScore)
            result.OwnBucket = bucket.Index;
    }
    return result;
}

int64_t CalculateRank(const ScoreDistribution& distribution, int64_t score) {
    if (distribution.Distribution.size() < 2)
        return 0;
    int64_t higher = 0;
    // With entries 100:3, 120:1, 150:0 and 180:4, score 120 starts at 150, skips it for having no
    // players and counts 180, giving 1.
    for (auto it = distribution.Distribution.upper_bound(score);
         it != distribution.Distribution.end(); ++it)
        if (it->second != 0)
            ++higher;
    return higher;
}

}  // namespace progression
