/*
 * Keeps a navigation marker in the preference store as an integer, 1 when set and 0 when reset.
 */
#include "settings/BoardingSetupStates.h"

#include "engine/PreferenceStore.h"
#include "settings/PlayerPrefKeys.h"

namespace settings {

bool BoardingSetupStates::IsComingFromAvatarSelection() {
    // A key that was never written reads as 0, so the answer is false.
    return engine::PreferenceStore::Get().GetInt(PlayerPrefKeys::BOARDING_SETUP_STATES, 0) > 0;
}

void BoardingSetupStates::NavigatedToAvatarSelection() {
    engine::PreferenceStore::Get().SetInt(PlayerPrefKeys::BOARDING_SETUP_STATES, 1);
}

void BoardingSetupStates::ResetNavigationMarker() {
    engine::PreferenceStore::Get().SetInt(PlayerPrefKeys::BOARDING_SETUP_STATES, 0);
}

}  // namespace settings
