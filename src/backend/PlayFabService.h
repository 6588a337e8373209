#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backend/CommandDispatcher.h"
#include "backend/FrameTimers.h"
#include "backend/PlayFabApi.h"
#include "backend/PlayFabCommand.h"
#include "engine/Event.h"

namespace backend {

// Runs every backend command of the game, one at a time, in priority order (Low first, High
// last; equal priorities in request order), retrying transient failures with growing pauses.
// Tracks whether the backend answered at the last completion. Main thread only.
class PlayFabService {
  public:
    static constexpr const char* PlayFabStorageName = "GeneralPlayFabStorage";
    static constexpr std::array<double, 6> RetryTimings{1, 2, 8, 30, 60, 120};

    // Raised when the reachability flag changes.
    static inline engine::Event<> OnOnlineStatChanged;

    PlayFabService(PlayFabApi& api, FrameTimers& timers);
    ~PlayFabService();
    PlayFabService(const PlayFabService&) = delete;
    PlayFabService& operator=(const PlayFabService&) = delete;

    // The service of the running program, once installed.
    static PlayFabService& Instance();
    static bool HasInstance();
    static void Install(std::unique_ptr<PlayFabService> service);

    void Request(std::shared_ptr<PlayFabCommand> command);
    void Cancel(const std::shared_ptr<PlayFabCommand>& command);

    // The matchmaking queue of the active rule set.
    std::string GetQueueName() const;
    bool GetOnlineState() const { return LastOnlineState; }
    // Failures a retry cannot mend (the request, the account or the title is at fault).
    static bool IsPermanent(PlayFabErrorCode code);
    // Failures that go away by themselves: only these are retried; the permanent ones and
    // every unlisted code are not.
    static bool IsRetryable(PlayFabErrorCode code);

    PlayFabApi& Api() const { return api_; }
    FrameTimers& Timers() const { return timers_; }

    // Read-only views for tests and diagnostics.
    const CommandDispatcher<std::shared_ptr<PlayFabCommand>>& Queue() const { return queue_; }
    bool IsRunning() const { return RunningRequest; }
    bool IsRetryPending() const { return RetryWaiter.has_value(); }

  private:
    friend class PlayFabCommand;
    void CommandSucceeded(PlayFabCommand& command);
    void CommandFailed(PlayFabCommand& command, const PlayFabError& error, bool retry);

    void Dispatch();
    bool IsRunningCommand(const PlayFabCommand& command) const;
    void SetOnline(bool online);
    void StartRetryPause();
    std::string NextRequestId();

    PlayFabApi& api_;
    FrameTimers& timers_;

    CommandDispatcher<std::shared_ptr<PlayFabCommand>> queue_;
    std::size_t RetryCounter = 0;
    bool LastOnlineState = false;
    std::optional<FrameTimers::Id> RetryWaiter;
    bool RunningRequest = false;
    std::string requestPrefix_;
    std::uint64_t requests_ = 0;
};

}  // namespace backend
