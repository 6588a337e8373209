#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "engine/Dispatcher.h"
#include "engine/Log.h"

namespace engine {

// Every task gets a new identity, so a holder can tell a result of the task it started last from
// a stale one.
using TaskId = std::uint64_t;

// Runs one piece of work on its own thread and hands the result to the dispatcher's thread.
// The work receives a stop token and should return soon once stop is requested. A cancelled task
// never delivers its result; destroying the task cancels it and waits for the work to return.
class BackgroundTask {
  public:
    BackgroundTask() = default;
    BackgroundTask(BackgroundTask&&) noexcept = default;
    BackgroundTask& operator=(BackgroundTask&& other) noexcept {
        if (this != &other) {
            Cancel();
            thread_ = std::move(other.thread_);  // joins the cancelled work first
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~BackgroundTask() { Cancel(); }

    // work: R(std::stop_token) on the worker thread. done: void(TaskId, R) on the dispatcher's
    // thread (void(TaskId) when R is void), unless the task was cancelled before it ran. Work that
    // throws is logged and delivers nothing.
    template <typename Work, typename Done>
    static BackgroundTask Start(Work work, Done done, Dispatcher& dispatcher = Dispatcher::Main()) {
        BackgroundTask task;
        task.state_ = std::make_shared<State>(NextId());
        task.thread_ = std::jthread([state = task.state_, &dispatcher, work = std::move(work),
                                     done = std::move(done)](std::stop_token stop) mutable {
            using Result = std::invoke_result_t<Work&, std::stop_token>;
            try {
                if constexpr (std::is_void_v<Result>) {
                    work(stop);
                    if (!stop.stop_requested()) {
                        dispatcher.Post([state, done = std::move(done)]() mutable {
                            if (state->Deliverable())
                                done(state->id);
                        });
                    }
                } else {
                    Result result = work(stop);
                    if (!stop.stop_requested()) {
                        dispatcher.Post(
                            [state, done = std::move(done), result = std::move(result)]() mutable {
                                if (state->Deliverable())
                                    done(state->id, std::move(result));
                            });
                    }
                }
            } catch (const std::exception& ex) {
                Log::Error(std::string("Background task failed: ") + ex.what());
            } catch (...) {
                Log::Error("Background task failed: unknown error");
            }
            state->finished = true;
        });
        return task;
    }

    // The identity of this task; 0 for an empty one.
    TaskId Id() const { return state_ ? state_->id : 0; }
    // Started, not cancelled, result not yet handed over.
    bool Active() const { return state_ && !state_->cancelled && !state_->delivered; }
    // The work has returned (or thrown).
    bool WorkFinished() const { return state_ && state_->finished; }

    // Asks the work to stop and drops its result; does not wait.
    void Cancel() {
        if (!state_)
            return;
        state_->cancelled = true;
        thread_.request_stop();
    }

  private:
    struct State {
        explicit State(TaskId taskId) : id(taskId) {}
        bool Deliverable() {
            if (cancelled)
                return false;
            delivered = true;
            return true;
        }
        const TaskId id;
        std::atomic<bool> cancelled{false};
        std::atomic<bool> delivered{false};
        std::atomic<bool> finished{false};
    };

    static TaskId NextId() {
        static std::atomic<TaskId> next{0};
        return ++next;
    }

    std::shared_ptr<State> state_;
    std::jthread thread_;  // last, so it is joined before the rest goes
};

}  // namespace engine
