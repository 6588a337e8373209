#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "rules/Types.h"
#include "settings/Difficulty.h"

namespace session {

// How a match is played: against the computer (also online, the remote player taking the
// computer's side) or by two people on one device.
enum class GameModes : int32_t { PvC = 0, PvP = 1 };

// The kind of game as analytics and statistics name it.
enum class GameSetup : int32_t {
    Singleplayer = 0,
    TimeoutBot = 1,
    Quickmatch = 2,
    Friendmatch = 3
};
const char* GameSetupName(GameSetup setup);

// States of the online matchmaking as the match service reports them.
enum class MatchmakingStates : int32_t {
    None = 0,
    Searching = 1,
    Found = 2,
    Timout = 3,
    Failed = 4,
    StopFailed = 5,
    Aboard = 6
};

// The saved match against the computer or between two people on one device. Reading and
// writing it is the saved-game code's job; the session only holds it.
struct SaveStore {
    GameModes ActiveMode = GameModes::PvC;
    rules::Players ActivePlayer = rules::Players::Undefined;
    settings::ColorSelectionTypes Color = settings::ColorSelectionTypes::White;
    int32_t Difficulty = 2;
    std::optional<rules::TokenData> Selection;
    std::vector<rules::TokenData> TokenList;
};

}  // namespace session
