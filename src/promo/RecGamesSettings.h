#pragma once

#include <filesystem>
#include <string>

namespace promo {

// Where the recommended games come from and which languages they are read in. The file
// "RecGames/RecGamesSettings" of the assets holds them; the asset address is the backend's
// own, set at start-up, so files come from the configured server only.
struct RecGamesSettings {
    std::string baseServerAddress;  // "<server>/assets/"; empty: nothing is downloaded
    std::string serverAppNameFolder = "Vetterby/";
    std::string serverConfigFileName = "project_dev.json";
    std::string mainLanguageISOCode;  // empty: the device language
    std::string defaultBackupLanguageISOCode = "en";
    // The store pages the game opens: https on this host, or links of this scheme.
    std::string storeHost;
    std::string storeScheme;
    // <data directory>/RecGames, set at start-up; empty: nothing is cached.
    std::filesystem::path localFolder;

    // The settings of the running game (the defaults until Load).
    static RecGamesSettings& Instance();
    // Reads the file over the defaults; a missing or broken file keeps them (logged).
    void Load();
    // The main configuration's address; empty without a server.
    std::string ConfigAddress() const;
};

}  // namespace promo
