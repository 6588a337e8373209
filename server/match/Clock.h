#pragma once

#include <chrono>
#include <functional>

#include "store/Store.h"

namespace server::match {

// The server's own clock for give-ups and turn times; tests may put another in.
using Clock = std::function<store::UnixMs()>;

inline store::UnixMs SystemMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace server::match
