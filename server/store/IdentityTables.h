#pragma once

#include "store/Sqlite.h"
#include "store/Store.h"

// The outside identities (Google, Facebook) linked to accounts: at most one of each kind per
// account, and each identity on one account only.
namespace server::store::identities {

extern const char* const kSchema;

std::optional<std::string> FindOwner(sqlite::Connection& c, const Identity& identity);
std::vector<Identity> ForAccount(sqlite::Connection& c, const std::string& playFabId);
WriteResult Link(sqlite::Connection& c, const std::string& playFabId, const Identity& identity,
                 bool force);
void Unlink(sqlite::Connection& c, const std::string& playFabId, const std::string& kind);

}  // namespace server::store::identities
