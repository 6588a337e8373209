#pragma once

#include <memory>

#include "ai/AIController.h"
#include "ai/MoveChoice.h"
#include "engine/tasks/BackgroundTask.h"
#include "settings/OnlineBotConfig.h"

namespace session {

// The computer's side of a match: its player, the bot persona it plays online, the search
// running for it and the random source of its choices and delays.
class ComputerTurn {
  public:
    std::unique_ptr<ai::AIController> GameBot;
    settings::OnlineBotConfig BotConfig;
    // The running search; its identity is checked again when its move comes back.
    engine::BackgroundTask AITask;
    bool RunningAIAction = false;
    ai::RandomSource random = ai::MakeRandomSource();

    // The identity of the running search; 0 when none runs.
    engine::TaskId SearchId() const { return searchId_; }
    // Whether a move that comes back belongs to the search still wanted.
    bool IsCurrent(engine::TaskId id) const { return id == searchId_; }
    void Started() { searchId_ = AITask.Id(); }
    // Drops the running search: a move it still delivers is stale.
    void Cancel() {
        AITask.Cancel();
        searchId_ = 0;
    }
    // The search's move was played (or refused): the turn is over.
    void Finished() {
        RunningAIAction = false;
        AITask = engine::BackgroundTask();
        searchId_ = 0;
    }

  private:
    engine::TaskId searchId_ = 0;
};

}  // namespace session
