#pragma once

#include <string>
#include <vector>

namespace server::db {

// Who may use a database path (and everything below it).
enum class Access { Nobody, Everyone, Owner };

// One row: a path prefix, who reads there and who writes there. For Owner rows the segment
// after the prefix is the player id that owns the subtree.
struct AccessRule {
    std::string prefix;
    Access read;
    Access write;
};

// The one table every database path is checked against; a path no row covers is closed.
const std::vector<AccessRule>& AccessRules();

// Whether the caller may read (or write) the path, as the table says.
bool MayRead(const std::string& path, const std::string& caller);
bool MayWrite(const std::string& path, const std::string& caller);

}  // namespace server::db
