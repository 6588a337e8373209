/*
 * Drives the runtime frame by frame: platform events, the caller's hook, the frame itself, then
 * drawing.
 */
#include "engine/Backend.h"

#include "engine/Runtime.h"

namespace engine {

void RunFrameLoop(Runtime& runtime, Backend& backend, const std::function<void()>& beforeFrame) {
    while (!runtime.QuitRequested()) {
        backend.PollEvents(runtime);
        if (beforeFrame)
            beforeFrame();
        // Events or the hook may have asked to quit; no further frame is run then.
        if (runtime.QuitRequested())
            break;
        runtime.Frame(backend.NextFrameTime());
        backend.Present(runtime);
    }
}

}  // namespace engine
