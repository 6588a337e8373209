#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/AutoPlay.h"
#include "engine/Log.h"

namespace app {

// The command line of `checkers`.
struct Options {
    std::filesystem::path dataDir;
    std::filesystem::path assetsDir;
    bool headless = false;
    // Headless runs have nobody to answer the consent dialog at start-up, unless asked for.
    bool askConsent = false;
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> screenshot;
    // A PDN file shown in the replay screen once the main menu is reached.
    std::optional<std::filesystem::path> open;
    std::string lang;                   // empty: from the environment
    std::optional<std::string> server;  // the backend's address; none: an embedded one
    // Development: Google and Facebook sign-in go to the server's test identity provider (the
    // embedded server serves it) and pick this identity there instead of opening a browser.
    std::optional<std::string> devSignIn;
    engine::LogLevel logLevel = engine::LogLevel::Info;
    bool help = false;
    bool version = false;
    AutoPlaySettings autoplay;
    // Makes the computer's choices and delays repeatable.
    std::optional<std::uint32_t> seed;
    // Headless: simulated seconds per real second while a search or an online match runs.
    double timeScale = 1.0;
};

// The options, or none with `error` saying what is wrong.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

// $XDG_DATA_HOME/checkers, else ~/.local/share/checkers.
std::filesystem::path DefaultDataDir();

extern const char* const kUsage;

}  // namespace app
