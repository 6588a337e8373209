/*
 * Runs coroutines against a frame clock. Starting one moves its coroutine frame from the Routine
 * into the scheduler's entry list and resumes it at once. Each wait then records in the promise
 * what it waits for, and Tick reads that record to decide whether to resume. Stopping only marks
 * an entry; frames of stopped, finished or ownerless routines are destroyed at the end of Tick, or
 * with the scheduler.
 */
#include "engine/Routine.h"

#include <exception>
#include <string>

#include "engine/Log.h"
#include "engine/scene/SceneObject.h"

namespace engine {

// Rethrows to sort the exception by type, then swallows it: the coroutine goes on to its final
// suspend, counts as done and is removed by the next Tick.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& ex) {
        Log::Error(std::string("Exception in routine: ") + ex.what());
    } catch (...) {
        Log::Error("Exception in routine: unknown");
    }
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_)
            handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_)
        handle_.destroy();
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    if (seconds <= 0.0) {
        p.wait = Routine::promise_type::Wait::Frame;
        p.frame = p.scheduler ? p.scheduler->Frame() : 0;
        return;
    }
    p.wait = Routine::promise_type::Wait::Seconds;
    p.wakeAt = (p.scheduler ? p.scheduler->Now() : 0.0) + seconds;
}

void WaitUntil::await_suspend(Routine::Handle h) {
    h.promise().wait = Routine::promise_type::Wait::Until;
    // The first check was made by await_ready; from here Ready calls the predicate out of the
    // promise.
    h.promise().until = std::move(predicate);
}

void NextFrame::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = Routine::promise_type::Wait::Frame;
    p.frame = p.scheduler ? p.scheduler->Frame() : 0;
}

void RoutineHandle::Stop() {
    // A default handle has an empty weak pointer, which also counts as expired, so the null
    // scheduler_ is not dereferenced.
    if (!schedulerAlive_.expired())
        scheduler_->Stop(id_);
}

bool RoutineHandle::Running() const {
    return !schedulerAlive_.expired() && scheduler_->Running(id_);
}

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() {
    // Handles must expire first: destroying the frames runs destructors of their locals, which may
    // hold a RoutineHandle.
    lifetime_.reset();
    for (auto& e : entries_)
        e.handle.destroy();
}

RoutineHandle RoutineScheduler::Start(SceneObject& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h)
        return {};
    h.promise().scheduler = this;
    std::uint64_t id = nextId_++;
    entries_.push_back({id, h, owner.Handle()});
    // Run up to the first wait now. Index access: the body may start further routines.
    Resume(entries_.back());
    return RoutineHandle(this, id, lifetime_);
}

void RoutineScheduler::Resume(Entry& e) {
    // Copied because the body may start another routine, and the growing vector would leave e
    // dangling.
    Routine::Handle h = e.handle;
    h.promise().wait = Routine::promise_type::Wait::None;
    h.promise().until = nullptr;
    h.resume();
}

bool RoutineScheduler::Ready(const Entry& e) const {
    auto& p = e.handle.promise();
    switch (p.wait) {
        case Routine::promise_type::Wait::Seconds:
            // The tolerance absorbs rounding: ten steps of 0.1 add up to just under 1.0, yet must
            // end a wait of 1 second.
            return now_ + 1e-9 >= p.wakeAt;
        case Routine::promise_type::Wait::Frame:
            return frame_ > p.frame;
        case Routine::promise_type::Wait::Until:
            return p.until && p.until();
        case Routine::promise_type::Wait::None:
            return true;
    }
    return true;
}

void RoutineScheduler::Tick(double dt) {
    now_ += dt;
    ++frame_;
    // Routines started during this loop were already run up to their first wait.
    std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Copy the fields we need: resuming may append to entries_ and move them.
        if (entries_[i].stopped || entries_[i].handle.done())
            continue;
        SceneObject* owner = entries_[i].owner.Get();
        if (!owner) {
            entries_[i].stopped = true;
            continue;
        }
        // The clock runs on for an inactive owner: a wait due at 5 s whose owner returns at 9 s
        // ends at 9 s.
        if (!owner->ActiveInHierarchy())
            continue;
        bool ready = false;
        try {
            ready = Ready(entries_[i]);
        } catch (const std::exception& ex) {
            Log::Error(std::string("Exception in routine wait condition: ") + ex.what());
            entries_[i].stopped = true;
            continue;
        }
        if (!ready)
            continue;
        Routine::Handle h = entries_[i].handle;
        h.promise().wait = Routine::promise_type::Wait::None;
        h.promise().until = nullptr;
        h.resume();
    }
    std::erase_if(entries_, [](Entry& e) {
        if (!e.stopped && !e.handle.done() && e.owner)
            return false;
        e.handle.destroy();
        return true;
    });
}

void RoutineScheduler::Stop(std::uint64_t id) {
    for (auto& e : entries_)
        if (e.id == id)
            e.stopped = true;
}

bool RoutineScheduler::Running(std::uint64_t id) const {
    for (auto& e : entries_)
        if (e.id == id)
            return !e.stopped && !e.handle.done() && e.owner;
    return false;
}

std::size_t RoutineScheduler::Count() const {
    std::size_t n = 0;
    for (auto& e : entries_)
        if (!e.stopped && !e.handle.done() && e.owner)
            ++n;
    return n;
}

}  // namespace engine
