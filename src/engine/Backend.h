#pragma once

#include <filesystem>
#include <functional>

namespace engine {

class Runtime;

// What the frame loop needs of a platform: input, frame time, drawing and screenshots.
class Backend {
  public:
    virtual ~Backend() = default;
    // Hands the platform's input and window events to the runtime (quit requests included).
    virtual void PollEvents(Runtime& runtime) = 0;
    // Length of the coming frame in seconds; may wait to pace the frames.
    virtual double NextFrameTime() = 0;
    virtual void Present(Runtime& runtime) = 0;
    // Renders the current frame into a PNG file. False (logged) when that failed.
    virtual bool Screenshot(Runtime& runtime, const std::filesystem::path& file) = 0;
};

// Runs frames until the runtime is asked to quit. `beforeFrame` runs at the start of each
// frame, after the platform's events (the script runner's place).
void RunFrameLoop(Runtime& runtime, Backend& backend, const std::function<void()>& beforeFrame);

}  // namespace engine
