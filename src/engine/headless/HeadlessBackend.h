#pragma once

#include <functional>
#include <memory>

#include "engine/Backend.h"

namespace engine {

struct HeadlessOptions {
    int width = 540;  // screenshot size in pixels
    int height = 960;
    double framesPerSecond = 60.0;
    // The simulated clock stands still while HTTP requests of the shared client are out and
    // nothing has come back, so an answer takes no game time however fast the frames run.
    bool waitForNetwork = true;
    // At most this many simulated seconds per real second, asked every frame; none or a value
    // of 0 or less: as fast as possible. Keeps waits that someone else's clock decides real.
    std::function<double()> speedLimit;
};

// No window: a simulated clock of fixed frames run as fast as possible (network answers take no
// game time, see HeadlessOptions); screenshots go through SDL's software renderer into an image.
std::unique_ptr<Backend> CreateHeadlessBackend(const HeadlessOptions& options = {});

}  // namespace engine
