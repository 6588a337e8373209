#pragma once

#include "store/Sqlite.h"
#include "store/Store.h"

// The table of friend relations, one row per pair.
namespace server::store::friends {

extern const char* const kSchema;

// Rows that no server could have written are left out and counted.
std::vector<FriendRelation> Load(sqlite::Connection& c, std::size_t& skipped);
void Save(sqlite::Connection& c, const FriendRelation& relation);
void Delete(sqlite::Connection& c, const std::array<std::string, 2>& players);

}  // namespace server::store::friends
