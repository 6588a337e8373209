/*
 * Counts players by score in buckets, each covering a range of scores with a total, and turns a
 * change of score into the records to store. Load rebuilds the buckets from their JSON. Move takes
 * one player off the old score and puts one on the new, noting the buckets touched, then lists
 * paths and values to write. Before gives the earlier contents for the same two scores, so it has
 * to run ahead of Move. Lookups by score go through byMin_ and lookups by index through
 * minByIndex_, so both change together.
 */
#include "progress/RankBuckets.h"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace server::progress {

using nlohmann::json;

namespace {

// A bucket grows to new scores above it only up to this many entries; then a new one begins.
constexpr size_t kMaxEntries = 64;

// The whole text has to be one number that fits: "-5" is read, while "12a", "+5" and an empty text
// give none.
std::optional<std::int64_t> Integer(const std::string& text) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<int> BucketIndex(const std::string& key) {
    if (key.rfind("Bucket", 0) != 0)
        return std::nullopt;
    auto value = Integer(key.substr(6));
    // The cap keeps the index inside an int, with room for the index + 1 that Load computes.
    if (!value || *value < 0 || *value > 1'000'000'000)
        return std::nullopt;
    return static_cast<int>(*value);
}

}  // namespace

void RankBuckets::Load(const json& meta, const json& buckets) {
    list_.reset();
    byMin_.clear();
    minByIndex_.clear();
    next_ = 0;
    if (!meta.is_object())
        return;
    for (auto& [key, record] : meta.items()) {
        auto index = BucketIndex(key);
        if (!index || !record.is_object() || !record.value("MinScore", json()).is_number() ||
            !record.value("MaxScore", json()).is_number())
            continue;
        Bucket b;
        b.index = *index;
        b.min = record["MinScore"].get<std::int64_t>();
        b.max = record["MaxScore"].get<std::int64_t>();
        if (buckets.is_object() && buckets.contains(key) && buckets[key].is_object())
            for (auto& [score, players] : buckets[key].items())
                if (auto s = Integer(score); s && players.is_number_integer())
                    b.players[*s] = players.get<std::int64_t>();
        // The total is summed from the counts read, whatever Counter the stored record holds.
        for (auto& [score, players] : b.players)
            b.counter += players;
        // New buckets are numbered past the highest index loaded, so they never reuse a stored
        // key.
        next_ = std::max(next_, b.index + 1);
        minByIndex_[b.index] = b.min;
        byMin_[b.min] = std::move(b);
    }
}

// An empty from adds a player and an empty to takes one away. A path in the result is relative:
// "meta/<key>" or "buckets/<key>", the latter with "/<score>" when just one count changes.
RankBuckets::Writes RankBuckets::Move(std::optional<std::int64_t> from,
                                      std::optional<std::int64_t> to) {
    if (from == to)
        return {};
    list_.reset();
    // A move inside one bucket leaves its record as it was: only its counts are written.
    std::map<int, std::tuple<std::int64_t, std::int64_t, std::int64_t>> before;
    // AtOrBelow rather than Containing, because Add may stretch the bucket below to reach the new
    // score. Moving 30 to 40 within 10..50 takes a counter of 7 to 6 and back to 7, so no meta
    // record is written.
    for (auto score : {from, to})
        if (const auto* bucket = score ? AtOrBelow(*score) : nullptr)
            before[bucket->index] = {bucket->min, bucket->max, bucket->counter};
    Touched touched;
    if (from)
        Remove(*from, touched);
    if (to)
        Add(*to, touched);
    Writes writes;
    for (auto& [index, scores] : touched) {
        auto key = Key(index);
        const auto* bucket = Find(index);
        auto was = before.find(index);
        if (!scores || was == before.end() ||
            was->second != std::tuple(bucket->min, bucket->max, bucket->counter))
            writes.emplace_back("meta/" + key, MetaRecord(index));
        // No set of scores means the bucket is new or was split, so its players are written as one
        // record.
        if (!scores) {
            writes.emplace_back("buckets/" + key, PlayersRecord(index));
            continue;
        }
        const auto& players = bucket->players;
        for (auto score : *scores)
            writes.emplace_back("buckets/" + key + "/" + std::to_string(score), players.at(score));
    }
    return writes;
}

namespace {

// A bucket already marked to be written whole stays so; the single score is then covered by that
// record.
void Touch(std::map<int, std::optional<std::set<std::int64_t>>>& touched, int index,
           std::int64_t score) {
    auto [it, fresh] = touched.try_emplace(index, std::set<std::int64_t>());
    if (it->second)
        it->second->insert(score);
}

}  // namespace

RankBuckets::Bucket* RankBuckets::Containing(std::int64_t score) {
    auto* bucket = const_cast<Bucket*>(AtOrBelow(score));
    return bucket && bucket->max >= score ? bucket : nullptr;
}

const RankBuckets::Bucket* RankBuckets::AtOrBelow(std::int64_t score) const {
    auto it = byMin_.upper_bound(score);
    return it == byMin_.begin() ? nullptr : &std::prev(it)->second;
}

// Whole records, even where Move would write single counts. The next index has no bucket yet, so
// its two records are null.
RankBuckets::Writes RankBuckets::Before(std::optional<std::int64_t> from,
                                        std::optional<std::int64_t> to) const {
    Writes records;
    auto add = [&](int index) {
        records.emplace_back("meta/" + Key(index), MetaRecord(index));
        records.emplace_back("buckets/" + Key(index), PlayersRecord(index));
    };
    std::set<int> indexes;
    for (auto score : {from, to})
        if (const auto* bucket = score ? AtOrBelow(*score) : nullptr)
            indexes.insert(bucket->index);
    // A move creates at most one bucket, under the next index.
    indexes.insert(next_);
    for (int index : indexes)
        add(index);
    return records;
}

const RankBuckets::Bucket* RankBuckets::Find(int index) const {
    auto it = minByIndex_.find(index);
    // The stored minimum stays a valid key because growing and splitting change only a bucket's
    // maximum.
    return it == minByIndex_.end() ? nullptr : &byMin_.at(it->second);
}

void RankBuckets::Add(std::int64_t score, Touched& touched) {
    if (auto* bucket = Containing(score)) {
        auto held = ++bucket->players[score];
        ++bucket->counter;
        // A second player on a score above the minimum splits the bucket there, so that the shared
        // score becomes the minimum of its own bucket.
        if (score != bucket->min && held > 1)
            return Split(*bucket, score, touched);
        return Touch(touched, bucket->index, score);
    }
    // A score no bucket holds: the bucket below grows up to it, unless that is the bucket of
    // score 0 (a rank of 0 is taken from the buckets above alone) or already full.
    auto above = byMin_.upper_bound(score);
    if (above != byMin_.begin()) {
        auto& below = std::prev(above)->second;
        // The next bucket starts above this score, so raising the maximum cannot run into it.
        // Entries whose count fell to 0 still use up room.
        if (below.min > 0 && below.players.size() < kMaxEntries) {
            below.max = score;
            below.players[score] = 1;
            ++below.counter;
            return Touch(touched, below.index, score);
        }
    }
    Bucket fresh;
    fresh.index = next_++;
    fresh.min = fresh.max = score;
    fresh.players[score] = 1;
    fresh.counter = 1;
    touched[fresh.index] = std::nullopt;
    minByIndex_[fresh.index] = score;
    byMin_[score] = std::move(fresh);
}

void RankBuckets::Remove(std::int64_t score, Touched& touched) {
    auto* bucket = Containing(score);
    if (!bucket)
        return;
    auto it = bucket->players.find(score);
    if (it == bucket->players.end() || it->second <= 0)
        return;
    // The entry stays at 0 instead of being erased, so Move can look it up and write the 0.
    --it->second;
    --bucket->counter;
    Touch(touched, bucket->index, score);
}

// With one player each on 10, 30 and 50, a second on 30 splits 10..50 into 10..29 with a counter
// of 1 and 30..50 with a counter of 3. The caller has counted the new player already and ensures
// that the split lies above the minimum, so the lower range is never empty.
void RankBuckets::Split(Bucket& bucket, std::int64_t at, Touched& touched) {
    Bucket upper;
    upper.index = next_++;
    upper.min = at;
    upper.max = bucket.max;
    auto first = bucket.players.lower_bound(at);
    upper.players.insert(first, bucket.players.end());
    bucket.players.erase(first, bucket.players.end());
    for (auto& [score, players] : upper.players)
        upper.counter += players;
    bucket.counter -= upper.counter;
    bucket.max = at - 1;
    // The scores that moved leave the lower bucket's record: it is written whole.
    touched[bucket.index] = std::nullopt;
    touched[upper.index] = std::nullopt;
    minByIndex_[upper.index] = at;
    byMin_[at] = std::move(upper);
}

json RankBuckets::MetaRecord(int index) const {
    const auto* b = Find(index);
    if (!b)
        return nullptr;
    return {{"Counter", b->counter}, {"MaxScore", b->max}, {"MinScore", b->min}};
}

std::string RankBuckets::MetaList() const {
    // Readers may arrive together, and the lock lets one of them build the text. Load and Move
    // drop it without this lock, so they must not run alongside a reader.
    std::lock_guard lock(listMutex_);
    if (!list_)
        list_ = WriteMetaList();
    return *list_;
}

std::string RankBuckets::WriteMetaList() const {
    if (byMin_.empty())
        return "null";
    // "Bucket<i>" keys are no whole numbers: they sort as texts.
    std::vector<std::pair<std::string, const Bucket*>> keyed;
    for (auto& [min, b] : byMin_)
        keyed.emplace_back(Key(b.index), &b);
    // As text, "Bucket10" comes before "Bucket2". The members below are in alphabetical order too,
    // as the JSON library would write MetaRecord.
    std::sort(keyed.begin(), keyed.end());
    std::string list = "{";
    for (auto& [key, b] : keyed) {
        if (list.size() > 1)
            list += ',';
        list += '"' + key + "\":{\"Counter\":" + std::to_string(b->counter) +
                ",\"MaxScore\":" + std::to_string(b->max) +
                ",\"MinScore\":" + std::to_string(b->min) + '}';
    }
    return list + '}';
}

json RankBuckets::PlayersRecord(int index) const {
    const auto* b = Find(index);
    if (!b)
        return nullptr;
    json record = json::object();
    for (auto& [score, players] : b->players)
        record[std::to_string(score)] = players;
    return record;
}

}  // namespace server::progress
