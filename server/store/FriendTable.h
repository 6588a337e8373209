#pragma once

#include "store/Sqlite.h"
#include "store/Store.h"

// The table of friend relations, one row per pair.
namespace server::store::friends {

extern const char* const kSchema;

// False for a row this server could not have written (edited by hand, a damaged file).
bool ValidRelation(const FriendRelation& relation);

// Rows that no server could have written are left out and counted.
std::vector<FriendRelation> Load(sqlite::Connection& c, std::size_t& skipped);
std::optional<FriendRelation> Find(sqlite::Connection& c,
                                   const std::array<std::string, 2>& players);
void Save(sqlite::Connection& c, const FriendRelation& relation);
void Delete(sqlite::Connection& c, const std::array<std::string, 2>& players);

}  // namespace server::store::friends
