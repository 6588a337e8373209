#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// The one crossing from worker threads to the main thread: Post from anywhere, Drain once per
// frame on the main thread.
class Dispatcher {
  public:
    using Work = std::function<void()>;

    // The main-thread queue of the running program.
    static Dispatcher& Main();

    void Post(Work work);
    // Runs everything posted so far; work posted while draining runs on the next drain.
    // Returns how many items ran.
    std::size_t Drain();
    std::size_t Pending() const;

  private:
    mutable std::mutex mutex_;
    std::vector<Work> queue_;
};

}  // namespace engine
