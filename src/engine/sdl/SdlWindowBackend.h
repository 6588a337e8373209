#pragma once

#include <memory>
#include <string>

#include "engine/Backend.h"

namespace engine {

class Runtime;

struct WindowOptions {
    int width = 540;
    int height = 960;
    std::string title = "Checkers";
    bool audio = true;
};

// A resizable SDL2 window showing the reference canvas scaled to fit, an accelerated renderer
// (software when none is available), mouse and touch as taps, and SDL_mixer audio installed into
// the runtime. Null (logged) when no window can be opened.
std::unique_ptr<Backend> CreateWindowBackend(Runtime& runtime, const WindowOptions& options = {});

}  // namespace engine
