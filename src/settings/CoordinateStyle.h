#pragma once

namespace settings {

// How the board names its squares. Stored under SessionPrefKeys::SHOW_COORDINATES as 0, 1 or 2:
// the earlier on/off setting stored 1 for on, which still reads as the edge letters.
enum class CoordinateStyle { Off = 0, Edges = 1, Numbers = 2 };

// Off for a missing or unknown value.
CoordinateStyle StoredCoordinateStyle();
void StoreCoordinateStyle(CoordinateStyle style);
// Off, then Edges, then Numbers, then Off again.
CoordinateStyle NextCoordinateStyle(CoordinateStyle style);

}  // namespace settings
