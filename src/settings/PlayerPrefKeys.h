#pragma once

namespace settings {

struct PlayerPrefKeys {
    static constexpr const char* BOARDING_SETUP_STATES = "boarding_setup_states";
    static constexpr const char* BUNDLE_ID = "bundle_id";
};

// Preference keys of the game session's own choices.
struct SessionPrefKeys {
    static constexpr const char* COLOR_SELECTION = "ColorSelection";
    static constexpr const char* DIFFICULTY = "Difficulty";
    static constexpr const char* ANIMATION_ACTIVE = "animation_active";
    // The board's square names: see CoordinateStyle.
    static constexpr const char* SHOW_COORDINATES = "show_coordinates";
};

}  // namespace settings
