#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace backend {

// Deferred work measured in frame time. The frame loop calls Update(dt) once per frame; tests
// call it to move time on exactly.
class FrameTimers {
  public:
    using Id = std::uint64_t;

    // Runs `work` in the first Update at which `seconds` have passed; 0 means the next Update.
    Id After(double seconds, std::function<void()> work);
    // Forgets a pending timer; unknown or finished ids are ignored.
    void Cancel(Id id);

    void Update(double dt);
    double Now() const { return now_; }

  private:
    struct Timer {
        Id id;
        double due;
        std::function<void()> work;
    };
    std::vector<Timer> timers_;
    double now_ = 0.0;
    Id nextId_ = 1;
};

}  // namespace backend
