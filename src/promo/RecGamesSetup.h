#pragma once

#include <filesystem>
#include <string>

namespace promo {

// Readies the recommended games for this run: reads their settings, takes the server's
// "/assets/" as the only download address (none offline), caches under
// <data directory>/RecGames, lets the store's own links open and registers the panel's
// components.
void StartRecGames(const std::filesystem::path& dataDir, const std::string& serverUrl);

}  // namespace promo
