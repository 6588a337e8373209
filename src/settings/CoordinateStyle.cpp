/*
 * Keeps the chosen style of square names in the preference store and steps through the styles in a
 * fixed cycle.
 */
#include "settings/CoordinateStyle.h"

#include "engine/PreferenceStore.h"
#include "settings/PlayerPrefKeys.h"

namespace settings {

CoordinateStyle StoredCoordinateStyle() {
    const int value = engine::PreferenceStore::Get().GetInt(SessionPrefKeys::SHOW_COORDINATES, 0);
    // The check comes before the cast, so a stored 3 or -1 gives Off and not an enum value without
    // a name.
    return value == 1 || value == 2 ? static_cast<CoordinateStyle>(value) : CoordinateStyle::Off;
}

void StoreCoordinateStyle(CoordinateStyle style) {
    engine::PreferenceStore::Get().SetInt(SessionPrefKeys::SHOW_COORDINATES,
                                          static_cast<int>(style));
}

CoordinateStyle NextCoordinateStyle(CoordinateStyle style) {
    switch (style) {
        case CoordinateStyle::Off:
            return CoordinateStyle::Edges;
        case CoordinateStyle::Edges:
            return CoordinateStyle::Numbers;
        case CoordinateStyle::Numbers:
            break;
    }
    // Numbers leaves the switch to wrap round to here.
    return CoordinateStyle::Off;
}

}  // namespace settings
