/*
 * Snapshots the live limits: Of supplies the capture rules and default draw settings, which Active
 * then overwrites.
 */
#include "rules/Limits.h"

#include "rules/Checkers.h"

namespace rules::probe {

Limits Limits::Active() {
    Limits limits = Of(RulesData::Instance().Active());
    limits.emptyMoveLimit = Checkers::EmptyMoveCounterLimit;
    limits.maxMenForDraw = settings::Storage::Instance().MaxManCounterForDraw;
    return limits;
}

}  // namespace rules::probe
