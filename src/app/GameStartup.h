#pragma once

#include "app/Options.h"

namespace engine {
class Runtime;
}

namespace app {

class BackendServices;

// The game's own start-up, run once the engine is up and before the first frame: register the
// game's component types, create the objects that live for the whole run (with the services of
// `backend` plugged in), load the first scene.
void StartGame(engine::Runtime& runtime, const Options& options, BackendServices& backend);

}  // namespace app
