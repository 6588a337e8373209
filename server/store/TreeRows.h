#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

// The database tree as rows: one per leaf, keyed by its whole path. Shared by the stores.
namespace server::store::tree {

using Rows = std::vector<std::pair<std::string, std::string>>;  // path, the leaf's JSON text

// The upper bound of the keys below "path/": '0' follows '/' in byte order.
std::string SubtreeEnd(const std::string& path);

// The leaves of a value written at path; objects have none of their own, null has none.
void Flatten(const std::string& path, const nlohmann::json& value, Rows& out);

// The node at path from its leaf or the leaves below it; null when there are none.
nlohmann::json Build(const std::string& path, const Rows& rows);

// "a/b/c": "a" and "a/b".
std::vector<std::string> Ancestors(const std::string& path);

// A PostgreSQL array value of the texts, for one bound parameter.
std::string ArrayLiteral(const std::vector<std::string>& texts);

}  // namespace server::store::tree
