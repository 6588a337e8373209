#pragma once

#include "store/Store.h"

namespace server::progress {

inline constexpr store::UnixTime kSeasonSeconds = 7 * 24 * 3600;

// Starts a new season: clears every score and the rank data and publishes the next reset, a
// season from now, at "meta/leaderboard/reset"; answers that time. Names, avatars, badges,
// statistics and which results were scored stay.
store::UnixTime StartSeason(store::Store& store, store::UnixTime now);

}  // namespace server::progress
