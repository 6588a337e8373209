/*
 * Runs one timed search on a controller it owns, chooses a move unless a stop was requested, and
 * hands both back.
 */
#include "ai/SearchTask.h"

#include <chrono>
#include <sstream>

#include "engine/Log.h"

namespace ai {

SearchOutcome SearchAndChoose(std::unique_ptr<AIController> controller, int32_t maxDepth,
                              std::stop_token token, RandomSource random) {
    SearchOutcome outcome;
    const auto start = std::chrono::steady_clock::now();
    controller->Calculate(maxDepth, token);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    // The time was cut to whole milliseconds, so 1234.9 ms gives 1.234.
    outcome.seconds = static_cast<double>(elapsed.count()) / 1000.0;
    engine::Log::Info("AI Stats ( max depth " + std::to_string(maxDepth) + " ): ");
    std::ostringstream took;
    took << "Generation took: " << outcome.seconds << " sec";
    engine::Log::Info(took.str());
    // Read once after the search, so a stop requested before this point drops the move even if the
    // search had completed.
    outcome.cancelled = token.stop_requested();
    if (!outcome.cancelled)
        outcome.move = controller->ChooseMove(random);
    // Moved last, because the move choice still needs the controller.
    outcome.controller = std::move(controller);
    return outcome;
}

}  // namespace ai
