/*
 * Keeps score records by id together with one sorted set per indexed child, so an ordered query
 * becomes a walk over part of a set. Put changes the sets and the records together, and Load
 * rebuilds both through it. Read turns the query's bounds into two iterators, picks the page
 * between them and only then looks up the full records by id.
 */
#include "progress/ScoreTable.h"

#include <algorithm>

namespace server::progress {

using nlohmann::json;

namespace {

// The result is a reference into the record, or to a shared null when the record is no object or
// lacks the child, so it lives no longer than the record.
const json& Child(const json& record, const char* name) {
    static const json none;
    if (!record.is_object())
        return none;
    auto it = record.find(name);
    return it == record.end() ? none : *it;
}

}  // namespace

bool ScoreTable::Less::operator()(const Entry& a, const Entry& b) const {
    int c = db::CompareValues(a.value, b.value);
    // Equal scores fall back to the id; without that the set would take two players with the same
    // score for one entry.
    return c != 0 ? c < 0 : db::CompareKeys(a.id, b.id) < 0;
}

bool ScoreTable::Less::operator()(const Entry& a, const Bound& b) const {
    // A bound with after set sorts behind the entries equal to it, otherwise before them. With
    // scores 5, 7, 7, 9 and a bound of 7, lower_bound gives the first 7 without after and the 9
    // with it.
    int c = db::CompareValues(a.value, *b.value);
    return c < 0 || (c == 0 && b.after);
}

bool ScoreTable::Less::operator()(const Bound& a, const Entry& b) const {
    int c = db::CompareValues(*a.value, b.value);
    return c < 0 || (c == 0 && !a.after);
}

void ScoreTable::Load(const json& all) {
    records_.clear();
    for (auto& index : indexes_)
        index.clear();
    if (all.is_object())
        for (auto& [id, record] : all.items())
            Put(id, record);
}

// A null record deletes the id. A record without an indexed child is still indexed, under null.
void ScoreTable::Put(const std::string& id, json record) {
    auto old = records_.find(id);
    for (size_t i = 0; i < kIndexed.size(); ++i) {
        const json& now = Child(record, kIndexed[i]);
        if (old != records_.end()) {
            // Most changes leave one of the two scores as it was.
            const json& before = Child(old->second, kIndexed[i]);
            if (!record.is_null() && before == now)
                continue;
            // The set finds an entry by value and id, so the old value is needed here; the stored
            // record may be replaced only after this loop.
            indexes_[i].erase(Entry{before, id});
        }
        if (!record.is_null())
            indexes_[i].insert(Entry{now, id});
    }
    if (record.is_null()) {
        if (old != records_.end())
            records_.erase(old);
        return;
    }
    if (old != records_.end())
        old->second = std::move(record);
    else
        records_.emplace(id, std::move(record));
}

const json& ScoreTable::Find(const std::string& id) const {
    static const json none;
    auto it = records_.find(id);
    return it == records_.end() ? none : it->second;
}

const json& ScoreTable::Find(const std::string& id, const char* child) const {
    return Child(Find(id), child);
}

std::optional<nlohmann::ordered_json> ScoreTable::Read(const db::Query& query) const {
    if (query.order != db::Query::Order::Child)
        return std::nullopt;
    size_t which = 0;
    while (which < kIndexed.size() && query.child != kIndexed[which])
        ++which;
    if (which == kIndexed.size())
        return std::nullopt;
    if (records_.empty())
        return nlohmann::ordered_json();  // an absent node reads as null

    const Index& index = indexes_[which];
    auto from = index.begin();
    auto to = index.end();
    const auto& low = query.equalTo ? query.equalTo : query.startAt;
    const auto& high = query.equalTo ? query.equalTo : query.endAt;
    if (low)
        from = index.lower_bound(Bound{&*low, false});
    if (high)
        to = index.lower_bound(Bound{&*high, true});
    // With scores 5, 7, 9, a start of 9 and an end of 5, from would be at 9 and to at 7, and the
    // walk would never meet its end.
    if (low && high && db::CompareValues(*low, *high) > 0)
        to = from;  // bounds that select nothing

    std::vector<const Entry*> kept;
    if (query.last) {
        // Walks back from the upper end to take the last entries, then reverses them into
        // ascending order.
        for (auto it = to; it != from && kept.size() < *query.last;)
            kept.push_back(&*--it);
        std::reverse(kept.begin(), kept.end());
    } else {
        for (auto it = from; it != to && (!query.first || kept.size() < *query.first); ++it)
            kept.push_back(&*it);
    }
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // The outer object keeps insertion order, so the answer stays in index order.
    for (const auto* entry : kept)
        out[entry->id] = nlohmann::ordered_json::parse(records_.at(entry->id).dump());
    return out;
}

}  // namespace server::progress
