#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace server::http {

// Counts what is held per key (streams of a session, connections of an address) and refuses a
// key at its limit. What Take answers gives the slot back when the last copy goes, so a slot
// lives exactly as long as what holds it; copies share the counts. A limit of 0 lets everything
// through.
class Quota {
  public:
    using Slot = std::shared_ptr<void>;

    explicit Quota(std::size_t limit) : state_(std::make_shared<State>()), limit_(limit) {}

    // None when the key holds its limit already.
    Slot Take(const std::string& key) {
        std::lock_guard lock(state_->mutex);
        auto& held = state_->held[key];
        if (limit_ > 0 && held >= limit_)
            return nullptr;
        ++held;
        ++state_->total;
        return std::make_shared<Release>(state_, key);
    }

    std::size_t Limit() const { return limit_; }
    std::size_t Total() const {
        std::lock_guard lock(state_->mutex);
        return state_->total;
    }

  private:
    struct State {
        mutable std::mutex mutex;
        std::map<std::string, std::size_t> held;
        std::size_t total = 0;
    };
    // Keeps the state alive while slots are out, so a late release is safe.
    struct Release {
        Release(std::shared_ptr<State> s, std::string k) : state(std::move(s)), key(std::move(k)) {}
        ~Release() {
            std::lock_guard lock(state->mutex);
            --state->total;
            if (--state->held[key] == 0)
                state->held.erase(key);
        }
        std::shared_ptr<State> state;
        std::string key;
    };

    std::shared_ptr<State> state_;
    std::size_t limit_;
};

}  // namespace server::http
