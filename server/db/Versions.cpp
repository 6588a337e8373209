/*
 * Checks version texts and writes the version record. EnsureVersions writes only when the read
 * gives null, so values already there stay.
 */
#include "db/Versions.h"

#include "engine/Log.h"

namespace server::db {

bool ValidVersion(std::string_view text) {
    int parts = 0;
    while (true) {
        auto dot = text.find('.');
        auto part = text.substr(0, dot);
        // The last part has no dot after it and takes the rest of the text; "1.4." ends in an
        // empty part and fails, as does "1.4.x".
        if (part.empty() || part.size() > 9 ||
            part.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        ++parts;
        if (dot == std::string_view::npos)
            return parts == 3;
        text.remove_prefix(dot + 1);
    }
}

void WriteVersions(store::Store& store, const std::string& multiplayer,
                   const std::string& available) {
    store.WriteTree(kVersionsPath, {{"multiplayer", multiplayer}, {"available", available}});
}

void EnsureVersions(store::Store& store, const std::string& ownVersion) {
    if (!store.ReadTree(kVersionsPath).is_null())
        return;
    WriteVersions(store, ownVersion, ownVersion);
    engine::Log::Info("[Server] meta/versions was absent; wrote multiplayer and available " +
                      ownVersion);
}

}  // namespace server::db
