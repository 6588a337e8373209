#include "app/GameStartup.h"

#include "app/StartScreen.h"
#include "engine/Runtime.h"
#include "engine/platform/Device.h"
#include "engine/scene/ComponentRegistry.h"
#include "ui/UiComponents.h"

namespace app {

void StartGame(engine::Runtime& runtime, const Options& options) {
    // The texts follow the device language unless the player chose one on the command line.
    if (!options.lang.empty())
        engine::Device::Get().SetLanguageOverride(options.lang);
    ui::RegisterUiComponents();
    engine::ComponentRegistry::Instance().Register<StartScreen>("StartScreen");
    runtime.Scenes().LoadScene("LoadingScreen");
}

}  // namespace app
