#pragma once

namespace settings {

// Remembers whether the name prompt sent the player on to the avatar selection.
class BoardingSetupStates {
  public:
    static bool IsComingFromAvatarSelection();
    static void NavigatedToAvatarSelection();
    static void ResetNavigationMarker();
};

}  // namespace settings
