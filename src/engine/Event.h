#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"

namespace engine {

// Unsubscribes when destroyed. Move-only; an empty subscription does nothing.
class Subscription {
  public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Reset();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset() {
        if (cancel_)
            std::exchange(cancel_, {})();
    }
    explicit operator bool() const { return static_cast<bool>(cancel_); }

  private:
    std::function<void()> cancel_;
};

// A list of callbacks. Listeners may subscribe or unsubscribe while the event is raised: a
// listener added during a raise is called from the next raise on, one removed is not called
// again. A listener that throws is logged and the others still run. Main thread only.
template <typename... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;

    Event() : listeners_(std::make_shared<List>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    [[nodiscard]] Subscription Subscribe(Handler handler) {
        auto entry = std::make_shared<Entry>(Entry{std::move(handler), true});
        listeners_->push_back(entry);
        std::weak_ptr<List> weakList = listeners_;
        std::weak_ptr<Entry> weakEntry = entry;
        return Subscription([weakList, weakEntry] {
            auto e = weakEntry.lock();
            if (!e)
                return;
            e->alive = false;
            if (auto list = weakList.lock()) {
                std::erase_if(*list, [&](const auto& p) { return p == e; });
            }
        });
    }

    void Raise(Args... args) const {
        const List snapshot = *listeners_;
        for (const auto& entry : snapshot) {
            if (!entry->alive)
                continue;
            try {
                entry->handler(args...);
            } catch (const std::exception& ex) {
                Log::Error(std::string("Exception in event listener: ") + ex.what());
            } catch (...) {
                Log::Error("Exception in event listener: unknown");
            }
        }
    }
    void operator()(Args... args) const { Raise(args...); }

    std::size_t ListenerCount() const { return listeners_->size(); }
    void Clear() {
        for (auto& e : *listeners_)
            e->alive = false;
        listeners_->clear();
    }

  private:
    struct Entry {
        Handler handler;
        bool alive;
    };
    using List = std::vector<std::shared_ptr<Entry>>;
    std::shared_ptr<List> listeners_;
};

}  // namespace engine
