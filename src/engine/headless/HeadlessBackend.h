#pragma once

#include <memory>

#include "engine/Backend.h"

namespace engine {

struct HeadlessOptions {
    int width = 540;  // screenshot size in pixels
    int height = 960;
    double framesPerSecond = 60.0;
};

// No window: a simulated clock of fixed frames run as fast as possible; screenshots go through
// SDL's software renderer into an image.
std::unique_ptr<Backend> CreateHeadlessBackend(const HeadlessOptions& options = {});

}  // namespace engine
