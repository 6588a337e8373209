#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>

#include "ai/AIController.h"
#include "ai/MoveChoice.h"

namespace ai {

// What a search on a worker hands back to the main thread.
struct SearchOutcome {
    // The controller the search owned while it ran, with its tree.
    std::unique_ptr<AIController> controller;
    // The move to play; none when the search was cancelled or found nothing to play.
    std::optional<AIMove> move;
    bool cancelled = false;
    double seconds = 0.0;
};

// The computer's turn off the main thread: Calculate to maxDepth, then the move choice. Prepare
// the controller's root on the main thread first (AIController::PrepareRoot); from then on the
// task owns the controller, so nothing else can touch the tree while it runs and a new match can
// drop its own controller without waiting. The random source belongs to the task too. Logs the
// search's statistics lines.
SearchOutcome SearchAndChoose(std::unique_ptr<AIController> controller, int32_t maxDepth,
                              std::stop_token token, RandomSource random);

}  // namespace ai
