#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

namespace server::http {

// Lets a repeating log line through at most once per interval; what it held back meanwhile is
// counted, so the next line can say how often it happened.
class LogThrottle {
  public:
    using Clock = std::chrono::steady_clock;
    explicit LogThrottle(Clock::duration interval) : interval_(interval) {}

    // The number of lines held back since the last one when this one may go out, else none.
    std::optional<std::size_t> Pass(Clock::time_point now = Clock::now()) {
        if (last_ && now - *last_ < interval_) {
            ++held_;
            return std::nullopt;
        }
        last_ = now;
        auto held = held_;
        held_ = 0;
        return held;
    }

  private:
    Clock::duration interval_;
    std::optional<Clock::time_point> last_;
    std::size_t held_ = 0;
};

}  // namespace server::http
