/*
 * Turns the parameters of a read into a checked Query and runs it over one node. Parse refuses
 * malformed or contradictory parameters, so Apply can rely on what it finds. Apply collects the
 * node's children, sorts them, drops those outside the bounds and cuts the rest to the limit.
 * Sorting and bounds share CompareValues and CompareKeys, so a bound always cuts in the order the
 * children are sorted in.
 */
#include "db/Query.h"
#include "engine/JsonDepth.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "db/TreePath.h"

namespace server::db {

using nlohmann::json;

namespace {

// Values sort as: absent/null, false, true, numbers, texts, objects.
int Rank(const json& v) {
    if (v.is_null())
        return 0;
    if (v.is_boolean())
        return v.get<bool>() ? 2 : 1;
    if (v.is_number())
        return 3;
    if (v.is_string())
        return 4;
    // Arrays land here too, beside the objects.
    return 5;
}

// A key counts as a number only as a whole: "12a" stops from_chars early, a value beyond long long
// sets ec, and "007" is refused for its leading zero, so all three sort as texts.
std::optional<long long> IntegerKey(const std::string& key) {
    long long value = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), value);
    if (ec != std::errc() || end != key.data() + key.size())
        return std::nullopt;
    if (key.size() > 1 && key[0] == '0')
        return std::nullopt;
    return value;
}

// The text is JSON, so a text bound needs its quotes. A null is a bound like any other and matches
// children whose sort value is absent.
json ParseValue(const std::string& name, const std::string& text) {
    auto v = engine::ParseJsonBounded(text);
    if (v.is_discarded() || v.is_object() || v.is_array())
        throw QueryError(name + " must be a JSON number, text, true, false or null");
    return v;
}

size_t ParseLimit(const std::string& name, const std::string& text) {
    size_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 10000)
        throw QueryError(name + " must be a whole number from 1 to 10000");
    return value;
}

// Walks the path one key at a time. A missing key, or a step into something that is not an object,
// gives the shared null, which sorts first; the result is a reference, so node must outlive it.
const json& ChildAt(const json& node, const std::string& path) {
    static const json none;
    const json* at = &node;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        auto key = path.substr(start, slash == std::string::npos ? slash : slash - start);
        if (!at->is_object())
            return none;
        auto it = at->find(key);
        if (it == at->end())
            return none;
        at = &*it;
        if (slash == std::string::npos)
            return *at;
        start = slash + 1;
    }
}

}  // namespace

int CompareValues(const json& a, const json& b) {
    int ra = Rank(a), rb = Rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    // Integers and fractions meet as doubles, so 1 and 1.0 are equal.
    if (ra == 3) {
        double x = a.get<double>(), y = b.get<double>();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ra == 4)
        return a.get_ref<const std::string&>().compare(b.get_ref<const std::string&>());
    // Two nulls, two equal booleans or two objects tie; Apply then decides by key.
    return 0;
}

// "9" comes before "10", which a text comparison would reverse, and both come before "a1".
int CompareKeys(const std::string& a, const std::string& b) {
    auto ia = IntegerKey(a), ib = IntegerKey(b);
    if (ia && ib)
        return *ia < *ib ? -1 : (*ia > *ib ? 1 : 0);
    if (ia)
        return -1;
    if (ib)
        return 1;
    return a.compare(b);
}

Query Query::Parse(const std::map<std::string, std::string>& parameters) {
    Query q;
    for (auto& [name, text] : parameters) {
        if (name == "orderBy") {
            auto v = engine::ParseJsonBounded(text);
            if (v.is_discarded() || !v.is_string())
                throw QueryError("orderBy must be a quoted text such as \"$key\"");
            auto by = v.get<std::string>();
            if (by == "$key") {
                q.order = Order::Key;
            } else if (by == "$value") {
                q.order = Order::Value;
            } else if (ValidPath(by)) {
                q.order = Order::Child;
                q.child = by;
            } else {
                throw QueryError("orderBy names no valid child");
            }
        } else if (name == "startAt") {
            q.startAt = ParseValue(name, text);
        } else if (name == "endAt") {
            q.endAt = ParseValue(name, text);
        } else if (name == "equalTo") {
            q.equalTo = ParseValue(name, text);
        } else if (name == "limitToFirst") {
            q.first = ParseLimit(name, text);
        } else if (name == "limitToLast") {
            q.last = ParseLimit(name, text);
        } else if (name != "print" && name != "format") {
            // print and format are accepted without effect here; a misspelt filter is refused
            // instead of being ignored.
            throw QueryError("unknown query parameter " + name);
        }
    }
    // The map hands out names alphabetically, endAt before orderBy, so combinations can only be
    // checked after the loop. These tests ask whether a bound was given, not what it holds:
    // startAt=null counts.
    bool filters = q.startAt || q.endAt || q.equalTo || q.first || q.last;
    if (filters && q.order == Order::None)
        throw QueryError("orderBy must be given with filters");
    if (q.first && q.last)
        throw QueryError("limitToFirst and limitToLast exclude each other");
    if (q.equalTo && (q.startAt || q.endAt))
        throw QueryError("equalTo excludes startAt and endAt");
    // Apply reads key bounds with get<std::string>(), which throws a JSON type error for anything
    // else.
    if (q.order == Order::Key)
        for (auto* bound : {&q.startAt, &q.endAt, &q.equalTo})
            if (*bound && !(*bound)->is_string())
                throw QueryError("bounds of orderBy \"$key\" must be texts");
    return q;
}

nlohmann::ordered_json Query::Apply(const json& node) const {
    if (node.is_null())
        return nullptr;
    // Pointers into the node, so sorting and filtering copy no subtrees.
    struct Item {
        const std::string* key;
        const json* value;
        const json* sortValue;
    };
    std::vector<Item> items;
    if (node.is_object())
        for (auto it = node.begin(); it != node.end(); ++it) {
            const json* sort = &it.value();
            if (order == Order::Child)
                sort = &ChildAt(it.value(), child);
            items.push_back({&it.key(), &it.value(), sort});
        }

    auto compare = [&](const Item& a, const Item& b) {
        if (order != Order::Key) {
            // std::sort keeps no order among equals, so ties fall back to the key and the answer
            // stays repeatable.
            int c = CompareValues(*a.sortValue, *b.sortValue);
            if (c != 0)
                return c < 0;
        }
        return CompareKeys(*a.key, *b.key) < 0;
    };
    std::sort(items.begin(), items.end(), compare);

    // Negative when the item sorts before the bound, zero on it, positive after it. Both ends are
    // inclusive: startAt 2 with endAt 4 keeps 2, 3 and 4.
    auto measure = [&](const Item& item, const json& bound) {
        if (order == Order::Key)
            return CompareKeys(*item.key, bound.get<std::string>());
        return CompareValues(*item.sortValue, bound);
    };
    std::vector<Item> kept;
    for (auto& item : items) {
        if (equalTo && measure(item, *equalTo) != 0)
            continue;
        if (startAt && measure(item, *startAt) < 0)
            continue;
        if (endAt && measure(item, *endAt) > 0)
            continue;
        kept.push_back(item);
    }
    // The window [from, to) over the kept items: with 5 kept, limitToLast 2 gives from 3 to 5. A
    // limit of at least the kept count changes nothing.
    size_t from = 0, to = kept.size();
    if (first && *first < kept.size())
        to = *first;
    if (last && *last < kept.size())
        from = kept.size() - *last;

    // ordered_json keeps the order of insertion where json would sort by key again; dump and parse
    // carry each value across the two types.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (size_t i = from; i < to; ++i)
        out[*kept[i].key] = nlohmann::ordered_json::parse(kept[i].value->dump());
    return out;
}

}  // namespace server::db
