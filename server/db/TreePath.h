#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace server::db {

constexpr size_t kMaxDepth = 32;

// One path segment: 1-128 of A-Z a-z 0-9 _ -. Nothing else can reach the store.
bool ValidSegment(const std::string& segment);

// "a/b/c" checked segment by segment; none for "", "..", "a//b" and the like.
std::optional<std::string> ValidPath(const std::string& path);

size_t Depth(const std::string& path);

// True when every key of the value is a valid segment and the tree stays within the depth.
bool ValidTree(const nlohmann::json& value, size_t depth);

// True when one path is the other or lies below it.
bool Related(const std::string& a, const std::string& b);

}  // namespace server::db
