#include "backend/FrameTimers.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/Log.h"

namespace backend {

FrameTimers::Id FrameTimers::After(double seconds, std::function<void()> work) {
    const Id id = nextId_++;
    // A zero wait must not run in an Update that is already running: due after "now".
    timers_.push_back({id, now_ + std::max(seconds, 0.0), std::move(work)});
    return id;
}

void FrameTimers::Cancel(Id id) {
    std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
}

void FrameTimers::Update(double dt) {
    now_ += dt;
    // Only timers that existed before this update may run in it; work may add or cancel timers.
    const Id lastExisting = nextId_ - 1;
    for (;;) {
        auto due = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) {
            return t.id <= lastExisting && t.due <= now_ + 1e-9;
        });
        if (due == timers_.end())
            break;
        auto work = std::move(due->work);
        timers_.erase(due);
        try {
            work();
        } catch (const std::exception& ex) {
            engine::Log::Error(std::string("Exception in timer: ") + ex.what());
        }
    }
}

}  // namespace backend
