#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace server::http {

// Test-only: makes the next N API calls fail as if the service were in trouble.
class FaultSwitch {
  public:
    struct Fault {
        unsigned status = 503;
        std::string error = "DownstreamServiceUnavailable";
        int errorCode = 1127;
    };

    void Arm(int count, Fault fault) {
        std::lock_guard lock(mutex_);
        remaining_ = count < 0 ? 0 : count;
        fault_ = std::move(fault);
    }

    // The fault for this call, when one is due.
    std::optional<Fault> Take() {
        std::lock_guard lock(mutex_);
        if (remaining_ == 0)
            return std::nullopt;
        --remaining_;
        return fault_;
    }

  private:
    std::mutex mutex_;
    int remaining_ = 0;
    Fault fault_;
};

}  // namespace server::http
