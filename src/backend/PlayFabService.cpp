#include "backend/PlayFabService.h"

#include <random>
#include <stdexcept>
#include <string>

#include "engine/Log.h"
#include "rules/RuleSet.h"

namespace backend {

namespace {
std::unique_ptr<PlayFabService>& Installed() {
    static std::unique_ptr<PlayFabService> instance;
    return instance;
}
}  // namespace

PlayFabService::PlayFabService(PlayFabApi& api, FrameTimers& timers) : api_(api), timers_(timers) {
    std::random_device random;
    std::uniform_int_distribution<unsigned> digit(0, 15);
    for (int i = 0; i < 16; ++i)
        requestPrefix_ += "0123456789abcdef"[digit(random)];
}

// Unique across the game's runs (the random prefix) and within one (the count).
std::string PlayFabService::NextRequestId() {
    return requestPrefix_ + "-" + std::to_string(++requests_);
}

PlayFabService::~PlayFabService() {
    if (RetryWaiter)
        timers_.Cancel(*RetryWaiter);
}

PlayFabService& PlayFabService::Instance() {
    if (!Installed())
        throw std::logic_error("PlayFabService is not installed");
    return *Installed();
}
bool PlayFabService::HasInstance() {
    return Installed() != nullptr;
}
void PlayFabService::Install(std::unique_ptr<PlayFabService> service) {
    Installed() = std::move(service);
}

std::string PlayFabService::GetQueueName() const {
    return rules::RulesData::Instance().Active().queueName;
}

bool PlayFabService::IsPermanent(PlayFabErrorCode code) {
    switch (code) {
        using enum PlayFabErrorCode;
        // The request itself is wrong: sent again it is refused again.
        case InvalidParams:
        case InvalidRequest:
        case InvalidContentType:
        // The player's account or profile is gone or barred.
        case AccountNotFound:
        case AccountBanned:
        case AccountDeleted:
        case ProfileDoesNotExist:
        // Not signed in, or not allowed to do this.
        case NotAuthenticated:
        case NotAuthorized:
        case NotAuthorizedByTitle:
        // The game's title is unknown, shut off or gone.
        case InvalidTitleId:
        case APIRequestsDisabledForTitle:
        case TitleDeleted:
        // A command that threw: it would throw again.
        case UnknownError:
            return true;
        default:
            return false;
    }
}

bool PlayFabService::IsRetryable(PlayFabErrorCode code) {
    switch (code) {
        using enum PlayFabErrorCode;
        // The service or the way to it is down for the moment (also: no answer in time).
        case DownstreamServiceUnavailable:
        case InvalidAPIEndpoint:
        // Another write to the same data came first; the next attempt sees it.
        case ConcurrentEditError:
        // Too many requests for now: a later one goes through.
        case APIClientRequestRateLimitExceeded:
        case OverLimit:
        case DataUpdateRateExceeded:
        case APIConcurrentRequestLimitExceeded:
            return true;
        default:
            return false;
    }
}

void PlayFabService::Request(std::shared_ptr<PlayFabCommand> command) {
    if (!command)
        return;
    if (command->Limit == PlayFabCommand::QueueLimits::Single) {
        const auto& type = typeid(*command);
        for (const auto& queued : queue_) {
            if (typeid(*queued) == type) {
                engine::Log::Info("Skip command, based on limit");
                return;
            }
        }
    }
    command->RegisterService(*this);
    command->RequestId = NextRequestId();
    engine::Log::Info("Command( " + std::to_string(queue_.Count()) +
                      " ) added: " + std::string(command->ClassName()));
    queue_.Add(command);
    command->MoveExecution(PlayFabCommand::ExecutionStates::Waiting);
    Dispatch();
}

void PlayFabService::Dispatch() {
    if (RunningRequest || queue_.Empty())
        return;
    queue_.Sort([](const auto& a, const auto& b) { return a->Priority < b->Priority; });
    RunningRequest = true;
    auto command = queue_.Get();
    command->MoveExecution(PlayFabCommand::ExecutionStates::Running);
    engine::Log::Info("Execute request: " + std::string(command->ClassName()));
    api_.BeginCommand(command->RequestId);
    command->SafeExecution();
}

bool PlayFabService::IsRunningCommand(const PlayFabCommand& command) const {
    return RunningRequest && !queue_.Empty() && queue_.Get().get() == &command;
}

void PlayFabService::CommandSucceeded(PlayFabCommand& command) {
    // A completion from a command that is not out (a second completion) must not take another
    // command's place.
    if (!IsRunningCommand(command)) {
        engine::Log::Warning("[PlayFabService] Ignored completion of " +
                             std::string(command.ClassName()) + " ( not running )");
        return;
    }
    auto done = queue_.Consume();
    RunningRequest = false;
    done->MoveExecution(PlayFabCommand::ExecutionStates::Done);
    RetryCounter = 0;
    SetOnline(true);
    Dispatch();
}

void PlayFabService::CommandFailed(PlayFabCommand& command, const PlayFabError& error, bool retry) {
    if (!IsRunningCommand(command)) {
        engine::Log::Warning("[PlayFabService] Ignored failure of " +
                             std::string(command.ClassName()) + " ( not running )");
        return;
    }
    RunningRequest = false;
    if (retry) {
        if (RetryWaiter) {
            engine::Log::Error("Active Retry -> cancel old one");
            timers_.Cancel(*RetryWaiter);
            RetryWaiter.reset();
        }
        engine::Log::Info("Retry command");
        StartRetryPause();
        return;
    }
    SetOnline(false);
    engine::Log::Error(error.GenerateErrorReport());
    queue_.Consume();
    RetryCounter = 0;
    Dispatch();
}

void PlayFabService::StartRetryPause() {
    if (RetryCounter < RetryTimings.size() - 1)
        ++RetryCounter;
    RetryWaiter = timers_.After(RetryTimings[RetryCounter], [this] {
        RetryWaiter.reset();
        Dispatch();
    });
}

void PlayFabService::Cancel(const std::shared_ptr<PlayFabCommand>& command) {
    if (!command || !queue_.Contains(command)) {
        engine::Log::Warning("Command not found in queue");
        return;
    }
    // Judged by what is out at the backend, not by the state: a command re-queued after Done
    // keeps reporting Done while it runs.
    if (IsRunningCommand(*command) ||
        command->GetState() == PlayFabCommand::ExecutionStates::Running) {
        engine::Log::Warning("Command will be skipped ( already running )");
        return;
    }
    queue_.Remove(command);
    command->MoveExecution(PlayFabCommand::ExecutionStates::Canceled);
}

void PlayFabService::SetOnline(bool online) {
    if (LastOnlineState == online)
        return;
    LastOnlineState = online;
    OnOnlineStatChanged.Raise();
}

}  // namespace backend
