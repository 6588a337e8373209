#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "db/ChangeHub.h"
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

// Notices changes another process made to the record and passes them to the open streams.
class VersionWatch {
  public:
    VersionWatch(store::Store& store, ChangeHub& hub)
        : store_(store), hub_(hub), last_(store.ReadTree(kVersionsPath)) {}

    // One look; true when the record changed since the last.
    bool Check();

  private:
    store::Store& store_;
    ChangeHub& hub_;
    nlohmann::json last_;
};

}  // namespace server::db
