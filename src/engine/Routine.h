#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/scene/Ref.h"

namespace engine {

class RoutineScheduler;
class SceneObject;

// A deferred routine: a coroutine that waits with `co_await WaitSeconds{s}`,
// `co_await WaitUntil{pred}` or `co_await NextFrame{}`. It runs at once up to its first wait
// when started on its owner object, then from the frame loop; it stops when its owner is
// destroyed, and does not advance while the owner is inactive.
// A coroutine lambda's captures live in the lambda, not in the routine: give a routine what it
// needs as parameters (or capture only what outlives it).
class Routine {
  public:
    struct promise_type {
        enum class Wait { None, Seconds, Until, Frame };
        Wait wait = Wait::None;
        double wakeAt = 0.0;
        std::uint64_t frame = 0;
        std::function<bool()> until;
        RoutineScheduler* scheduler = nullptr;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    ~Routine();
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

  private:
    friend class RoutineScheduler;
    explicit Routine(Handle h) : handle_(h) {}
    Handle Release() { return std::exchange(handle_, {}); }
    Handle handle_;
};

// Waits until the routine clock has advanced by the given seconds (at least one frame).
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Goes on once the predicate holds; checked now and then once per frame.
// A predicate whose captures need destroying (a shared_ptr, a string) must be named before the
// co_await (`auto loaded = [op] { return op->IsDone(); }; co_await WaitUntil{loaded};`):
// GCC 12 destroys such a temporary of a co_await expression twice, so it is refused here.
struct WaitUntil {
    template <typename F>
    requires std::is_lvalue_reference_v<F> ||
        std::is_trivially_destructible_v<std::remove_cvref_t<F>>
    explicit WaitUntil(F&& f) : predicate(std::forward<F>(f)) {}
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Goes on in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Names a started routine so that it can be stopped early.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    void Stop();
    bool Running() const;

  private:
    friend class RoutineScheduler;
    RoutineHandle(RoutineScheduler* s, std::uint64_t id, std::weak_ptr<const char> alive)
        : scheduler_(s), id_(id), schedulerAlive_(std::move(alive)) {}
    RoutineScheduler* scheduler_ = nullptr;
    std::uint64_t id_ = 0;
    std::weak_ptr<const char> schedulerAlive_;
};

// Runs the routines of the frame loop against its clock.
class RoutineScheduler {
  public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    RoutineHandle Start(SceneObject& owner, Routine routine);
    // Advances the clock by dt and resumes every routine whose wait is over.
    void Tick(double dt);
    double Now() const { return now_; }
    std::uint64_t Frame() const { return frame_; }
    std::size_t Count() const;
    void Stop(std::uint64_t id);
    bool Running(std::uint64_t id) const;

  private:
    struct Entry {
        std::uint64_t id;
        Routine::Handle handle;
        Ref<SceneObject> owner;
        bool stopped = false;
    };
    void Resume(Entry& e);
    bool Ready(const Entry& e) const;

    std::vector<Entry> entries_;
    double now_ = 0.0;
    std::uint64_t frame_ = 0;
    std::uint64_t nextId_ = 1;
    Lifetime lifetime_ = MakeLifetime();
};

}  // namespace engine
