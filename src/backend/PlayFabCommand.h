#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "backend/PlayFabError.h"
#include "backend/PlayFabModels.h"

namespace backend {

class PlayFabApi;
class PlayFabService;

// Something that can be run.
class ICommand {
  public:
    virtual ~ICommand() = default;
    virtual void Execute() = 0;
};

// One backend operation waiting in, or running from, the service's queue. The caller fills the
// fields of a concrete command, sets UserSuccess and UserErrorCallback, and hands it to
// PlayFabService::Request. Results arrive as the operation's result record (read it with
// CastHelper::Get).
class PlayFabCommand : public ICommand, public std::enable_shared_from_this<PlayFabCommand> {
  public:
    enum class ExecutionStates {
        Init = 0,
        Waiting = 1,
        Running = 2,
        Done = 3,
        Invalid = 4,
        Canceled = 5
    };
    enum class QueueLimits { Single = 0, Multiple = 1 };
    enum class ExecutionPriority { Low = 0, Mid = 1, High = 2 };

    using Result = std::shared_ptr<PlayFabResult>;
    using ErrorHandler = std::function<void(const PlayFabError& error, bool retry)>;
    using SuccessHandler = std::function<void(const Result& result)>;

    // Set by the queue when it accepts the command.
    ErrorHandler ErrorCallback;
    SuccessHandler ResultCallback;

    ExecutionStates State = ExecutionStates::Init;
    // Set by the queue each time the command is requested; kept while it is retried.
    std::string RequestId;
    QueueLimits Limit = QueueLimits::Multiple;
    ExecutionPriority Priority = ExecutionPriority::Mid;
    std::function<void(ExecutionStates)> StateChanged;

    // The caller's handlers. Retryable failures arrive with retry = true; act on retry = false.
    ErrorHandler UserErrorCallback;
    SuccessHandler UserSuccess;

    // The class name, for the queue's log lines and its one-per-class limit.
    virtual std::string_view ClassName() const = 0;

    // Runs Execute; a throw becomes a final failure (UnknownError).
    void SafeExecution();
    void RegisterService(PlayFabService& service);
    // Completion: the caller's handler first (a throw is logged), then the queue's.
    void OnSuccess(Result result);
    void OnError(PlayFabError error);
    // Moves forward only (Canceled always); equal or lower states are ignored.
    void MoveExecution(ExecutionStates next);
    ExecutionStates GetState() const { return State; }

  protected:
    PlayFabService& Service() const { return *service_; }
    PlayFabApi& Api() const;

    // Completion handlers for one API call; they keep the command alive until it answers.
    template <typename R>
    std::function<void(std::shared_ptr<R>)> Succeeded() {
        return [self = shared_from_this()](std::shared_ptr<R> result) {
            self->OnSuccess(std::move(result));
        };
    }
    std::function<void(PlayFabError)> Failed();

    // For a command that has nothing to send: a final InvalidParams failure on a later frame,
    // so the queue never waits on it.
    void FailWithoutRequest(std::string message);

  private:
    void SetState(ExecutionStates next);

    PlayFabService* service_ = nullptr;
};

}  // namespace backend
