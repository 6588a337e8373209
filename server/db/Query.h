#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace server::db {

struct QueryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The order of ordered reads: absent/null, false, true, numbers, texts, objects.
int CompareValues(const nlohmann::json& a, const nlohmann::json& b);
// Keys that are whole numbers come first in numeric order, then the rest as texts.
int CompareKeys(const std::string& a, const std::string& b);

// orderBy / startAt / endAt / equalTo / limitToFirst / limitToLast of a read.
struct Query {
    enum class Order { None, Key, Value, Child };
    Order order = Order::None;
    std::string child;  // the child path for Order::Child
    std::optional<nlohmann::json> startAt, endAt, equalTo;
    std::optional<size_t> first, last;

    bool Empty() const { return order == Order::None; }

    // Throws QueryError for anything malformed or contradictory.
    static Query Parse(const std::map<std::string, std::string>& parameters);

    // The selected children of the node, in query order.
    nlohmann::ordered_json Apply(const nlohmann::json& node) const;
};

}  // namespace server::db
