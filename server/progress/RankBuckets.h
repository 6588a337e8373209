#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

namespace server::progress {

// The score buckets of one rule set: non-overlapping score ranges with their player counts and,
// per bucket, the players per score. A client ranks a score as one plus the players of the
// buckets above plus the distinct higher scores held in its own bucket. That is the true rank
// (one plus the players with a higher score) as long as, in every bucket, only the lowest score
// is held by more than one player; a score reaching a second player elsewhere splits the bucket
// there. A bucket also always keeps its lowest score as an entry, even at no players, so a
// bucket of several entries is never mistaken for one of a single score.
class RankBuckets {
  public:
    struct Bucket {
        int index = 0;
        std::int64_t min = 0;
        std::int64_t max = 0;
        std::int64_t counter = 0;
        std::map<std::int64_t, std::int64_t> players;  // score → players
    };

    // From the "meta" record ({"Bucket<i>": {"Counter","MaxScore","MinScore"}}) and the
    // "buckets" record ({"Bucket<i>": {"<score>": players}}); the counters follow the players.
    void Load(const nlohmann::json& meta, const nlohmann::json& buckets);

    // What a change writes, relative to the rule set's "ranks" node: "meta/Bucket<i>" records
    // and either whole "buckets/Bucket<i>" records or single "buckets/Bucket<i>/<score>" counts.
    using Writes = std::vector<std::pair<std::string, nlohmann::json>>;

    // One player's score changes (none: no score).
    Writes Move(std::optional<std::int64_t> from, std::optional<std::int64_t> to);

    // The records, as they stand, of every bucket that Move(from, to) could change, relative to
    // the "ranks" node; null for the bucket it would create. Another writer that changed none
    // of them leaves the move valid.
    Writes Before(std::optional<std::int64_t> from, std::optional<std::int64_t> to) const;

    // The records of one bucket as stored; null for a bucket that does not exist.
    nlohmann::json MetaRecord(int index) const;
    nlohmann::json PlayersRecord(int index) const;

    // Every "meta" record in key order, as an ordered read of the whole list answers; null
    // without buckets. Kept until the next change: every client reads it to rank, and writing
    // thousands of buckets took longer than the rest of the read.
    std::string MetaList() const;

    static std::string Key(int index) { return "Bucket" + std::to_string(index); }

    const std::map<std::int64_t, Bucket>& Buckets() const { return byMin_; }

  private:
    // The buckets a change touched: per index the scores whose counts changed, or none when
    // the whole bucket is new.
    using Touched = std::map<int, std::optional<std::set<std::int64_t>>>;

    Bucket* Containing(std::int64_t score);
    // The bucket of the highest lowest score not above the score: the one holding it or the
    // one that would grow up to it.
    const Bucket* AtOrBelow(std::int64_t score) const;
    const Bucket* Find(int index) const;
    void Add(std::int64_t score, Touched& touched);
    void Remove(std::int64_t score, Touched& touched);
    void Split(Bucket& bucket, std::int64_t at, Touched& touched);

    std::string WriteMetaList() const;

    std::map<std::int64_t, Bucket> byMin_;
    mutable std::mutex listMutex_;  // readers share the buckets, not the list they fill in
    mutable std::optional<std::string> list_;
    std::map<int, std::int64_t> minByIndex_;
    int next_ = 0;
};

}  // namespace server::progress
