/*
 * Holds the rules for paths and keys in the tree. ValidPath and ValidTree apply the same segment
 * check and depth limit, one to the way down to a node, the other to the value placed there.
 */
#include "db/TreePath.h"

#include <algorithm>

namespace server::db {

bool ValidSegment(const std::string& s) {
    return !s.empty() && s.size() <= 128 && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

std::optional<std::string> ValidPath(const std::string& path) {
    size_t start = 0, depth = 0;
    while (true) {
        size_t slash = path.find('/', start);
        std::string segment =
            path.substr(start, slash == std::string::npos ? slash : slash - start);
        // 32 segments pass and the 33rd fails; a leading, trailing or doubled slash fails as an
        // empty segment.
        if (!ValidSegment(segment) || ++depth > kMaxDepth)
            return std::nullopt;
        if (slash == std::string::npos)
            return path;
        start = slash + 1;
    }
}

size_t Depth(const std::string& path) {
    return static_cast<size_t>(std::count(path.begin(), path.end(), '/')) + 1;
}

// depth is the level of the value itself. At 32 an empty object still passes, as it adds no level.
bool ValidTree(const nlohmann::json& value, size_t depth) {
    if (!value.is_object())
        return true;
    if (depth >= kMaxDepth && !value.empty())
        return false;
    for (auto& [key, child] : value.items())
        if (!ValidSegment(key) || !ValidTree(child, depth + 1))
            return false;
    return true;
}

bool Related(const std::string& a, const std::string& b) {
    const std::string& shorter = a.size() <= b.size() ? a : b;
    const std::string& longer = a.size() <= b.size() ? b : a;
    // The slash check keeps "a/b" and "a/bc" apart although one begins with the other.
    return longer.compare(0, shorter.size(), shorter) == 0 &&
           (longer.size() == shorter.size() || longer[shorter.size()] == '/');
}

}  // namespace server::db
