#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "engine/Dispatcher.h"

namespace engine::testing {

// Drains the dispatcher as a frame loop would until the condition holds or the time is up.
inline bool PumpUntil(Dispatcher& dispatcher, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        dispatcher.Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace engine::testing
