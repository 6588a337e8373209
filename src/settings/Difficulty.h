#pragma once

#include <cstdint>

namespace settings {

// The computer's strength as the player chooses it; the numbers are stored in the preferences.
enum class Difficulty : int32_t { Easy = 1, Normal = 2, Hard = 3 };

// The colour of the local player's tokens.
enum class ColorSelectionTypes : int32_t { Black = 0, White = 1 };

}  // namespace settings
