/*
 * Carries a command from its start to its outcome. RegisterService ties it to the queue,
 * SafeExecution starts it, and OnSuccess or OnError reports first to the caller and then to the
 * queue. Caller code runs guarded, so its exceptions cannot keep the queue from hearing the
 * outcome. The command must be owned by a shared_ptr, because completion calls shared_from_this.
 */
#include "backend/PlayFabCommand.h"

#include <exception>
#include <string>

#include "backend/PlayFabService.h"
#include "engine/Log.h"

namespace backend {

namespace {

// A caller's handler must not stop the queue: whatever it throws is logged and dropped.
template <typename F, typename... Args>
void RunGuarded(std::string_view command, const char* what, const F& handler, Args&&... args) {
    if (!handler)
        return;
    try {
        handler(std::forward<Args>(args)...);
    } catch (const std::exception& ex) {
        engine::Log::Error("[PlayFabCommand] " + std::string(command) + " " + what +
                           " threw: " + ex.what());
    } catch (...) {
        engine::Log::Error("[PlayFabCommand] " + std::string(command) + " " + what + " threw");
    }
}

}  // namespace

// Valid after RegisterService; before it service_ is null.
PlayFabApi& PlayFabCommand::Api() const {
    return service_->Api();
}

void PlayFabCommand::RegisterService(PlayFabService& service) {
    service_ = &service;
    // Both callbacks are members of this command, so they capture a plain this; a shared_ptr would
    // make the command own itself and never be freed. The service must outlive the command.
    ResultCallback = [&service, this](const Result&) { service.CommandSucceeded(*this); };
    ErrorCallback = [&service, this](const PlayFabError& error, bool retry) {
        service.CommandFailed(*this, error, retry);
    };
}

void PlayFabCommand::SafeExecution() {
    try {
        Execute();
    } catch (const std::exception& ex) {
        engine::Log::Error("[PlayFabCommand] " + std::string(ClassName()) +
                           " failed to execute: " + ex.what());
        PlayFabError error;
        error.Error = PlayFabErrorCode::UnknownError;
        error.ErrorName = "UnknownError";
        error.ErrorMessage = "Exception was thrown during command execution";
        // current_exception must be taken inside the catch block; afterwards it would be null.
        error.CustomData = std::current_exception();
        OnError(std::move(error));
    }
}

void PlayFabCommand::OnSuccess(Result result) {
    // The queue's handler may drop the last owner of this command.
    auto keepAlive = shared_from_this();
    RunGuarded(ClassName(), "success handler", UserSuccess, result);
    if (ResultCallback)
        ResultCallback(result);
}

void PlayFabCommand::OnError(PlayFabError error) {
    auto keepAlive = shared_from_this();
    const bool retry = PlayFabService::IsRetryable(error.Error);
    RunGuarded(ClassName(), "failure handler", UserErrorCallback, error, retry);
    // Uses SetState because a retry goes backwards, from Running (2) to Waiting (1), which
    // MoveExecution would ignore. The caller's handler above still sees the old state.
    SetState(retry ? ExecutionStates::Waiting : ExecutionStates::Invalid);
    if (ErrorCallback)
        ErrorCallback(error, retry);
}

void PlayFabCommand::MoveExecution(ExecutionStates next) {
    if (next == State)
        return;
    // Done (3) to Running (2) is dropped, while Running to Done passes.
    if (next < State && next != ExecutionStates::Canceled)
        return;
    SetState(next);
}

void PlayFabCommand::SetState(ExecutionStates next) {
    // The observer runs before State changes, so GetState() inside it still gives the old state.
    RunGuarded(ClassName(), "state observer", StateChanged, next);
    State = next;
}

std::function<void(PlayFabError)> PlayFabCommand::Failed() {
    return [self = shared_from_this()](PlayFabError error) { self->OnError(std::move(error)); };
}

void PlayFabCommand::FailWithoutRequest(std::string message) {
    // The zero delay lets Execute return before OnError runs, and the captured self keeps the
    // command alive until then.
    Service().Timers().After(0.0, [self = shared_from_this(), message = std::move(message)] {
        PlayFabError error;
        error.Error = PlayFabErrorCode::InvalidParams;
        error.ErrorName = "InvalidParams";
        error.ErrorMessage = message;
        self->OnError(std::move(error));
    });
}

}  // namespace backend
