#pragma once

#include <cstdint>

#include "rules/RuleSet.h"
#include "settings/Storage.h"

namespace rules::probe {

// What the rules operations need to know of a rule set and of the draw settings, as a value: a
// caller refereeing several rule sets at once passes its own to every static operation.
struct Limits {
    int32_t kingRange = 7;
    bool menBackwards = true;
    // Completed steps without capture or crowning that draw the game.
    int32_t emptyMoveLimit = settings::Storage::DEFAULT_EMPTY_MOVE_LIMIT;
    // A side with a king and at most this many men counts its repeated king moves.
    int32_t maxMenForDraw = settings::Storage::DEFAULT_MAX_MEN_FOR_DRAW;

    // The row's rules with the default draw settings.
    static constexpr Limits Of(const RuleSetRow& row) {
        return {row.kingRange, row.menCaptureBackwards};
    }
    // The game's own match: the active rule set, the session's draw limit and the stored
    // settings. Only for the game's live match and its computer player.
    static Limits Active();
};

}  // namespace rules::probe
