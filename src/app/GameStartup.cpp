#include "app/GameStartup.h"

#include "app/StartScreen.h"
#include "engine/Runtime.h"
#include "engine/scene/ComponentRegistry.h"

namespace app {

void StartGame(engine::Runtime& runtime, const Options& /*options*/) {
    engine::ComponentRegistry::Instance().Register<StartScreen>("StartScreen");
    runtime.Scenes().LoadScene("LoadingScreen");
}

}  // namespace app
