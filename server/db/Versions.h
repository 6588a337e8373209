#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "store/Store.h"

namespace server::db {

// "meta/versions": the lowest app version allowed online ("multiplayer") and the newest
// published one ("available"). Only an operator writes it, through `checkers-server versions`.
inline constexpr const char* kVersionsPath = "meta/versions";

// Three decimal numbers separated by ".", like "1.4.2".
bool ValidVersion(std::string_view text);

void WriteVersions(store::Store& store, const std::string& multiplayer,
                   const std::string& available);

// Writes both children as the server's own version when the record is absent.
void EnsureVersions(store::Store& store, const std::string& ownVersion);

}  // namespace server::db
