// Speed of the scene flow: the start to the main menu, and one frame of the idle menu.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/BuiltinComponents.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/render/DrawOrder.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/sdl/SdlRenderer.h"
#include "session/GameController.h"
#include "session/GameMode.h"
#include "settings/Storage.h"

namespace {

using States = session::GameController::States;
constexpr double kFrame = 1.0 / 60.0;

// The screens' own components are not part of the session; empty ones stand in for them.
class ScreenStandIn : public engine::Component {};

// A device without network: the ping never finishes.
class Offline : public session::NetworkProbe {
  public:
    void StartPing() override {}
    bool PingDone() const override { return false; }
    int PingTime() const override { return -1; }
    bool Reachable() const override { return false; }
};

void Prepare() {
    engine::Log::SetStderr(false);
    engine::Resources::Get().SetRoot(CHECKERS_ASSETS_DIR);
    settings::Storage::Load(CHECKERS_ASSETS_DIR);
    engine::RegisterBuiltinComponents();
    auto& registry = engine::ComponentRegistry::Instance();
    for (const char* name : {"MainMenuPlaceholder", "GamePlaceholder", "ResultPlaceholder"})
        registry.Register<ScreenStandIn>(name);
    engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
}

session::GameController& StartSession(engine::Runtime& runtime, bool pingWait) {
    auto root = std::make_unique<engine::SceneObject>("GameController");
    engine::SceneObject& object = runtime.Scenes().Persistent().AddRoot(std::move(root));
    auto& controller = object.AddComponent<session::GameController>();
    auto& mode = object.AddComponent<session::GameMode>();
    session::SessionServices services;
    if (pingWait)
        services.network = std::make_unique<Offline>();
    mode.SetServices(std::move(services));
    controller.GameLogic = mode.Handle<session::GameMode>();
    mode.GameControl = controller.Handle<session::GameController>();
    return controller;
}

bool InMenu(const session::GameController& c) {
    return c.ActiveState() == States::MainMenu && c.PendingState() == States::None;
}

// From the first frame until the main menu is shown, frames run as fast as possible; the
// counter gives the simulated seconds it took.
void BM_StartToMainMenu(benchmark::State& state) {
    Prepare();
    const bool pingWait = state.range(0) != 0;
    double simulated = 0.0;
    for (auto _ : state) {
        engine::Runtime runtime;
        auto& controller = StartSession(runtime, pingWait);
        while (!InMenu(controller))
            runtime.Frame(kFrame);
        simulated = runtime.Time();
    }
    state.counters["simulated_s"] = simulated;
}
BENCHMARK(BM_StartToMainMenu)->Arg(1)->Arg(0)->ArgName("ping_wait")->Unit(benchmark::kMillisecond);

// One frame of the main menu once its transition has gone; with draw = 1 the frame is also
// drawn by the software renderer at the window's default size, as the headless screenshots are.
void BM_IdleMainMenuFrame(benchmark::State& state) {
    Prepare();
    engine::Runtime runtime;
    auto& controller = StartSession(runtime, false);
    while (!InMenu(controller))
        runtime.Frame(kFrame);
    for (int i = 0; i < 6 * 60; ++i)
        runtime.Frame(kFrame);
    const bool draw = state.range(0) != 0;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    if (!sdl) {
        state.SkipWithError("no software renderer");
        return;
    }
    {
        engine::SdlRenderer renderer(sdl);
        for (auto _ : state) {
            runtime.Frame(kFrame);
            if (draw) {
                SDL_RenderClear(sdl);
                engine::DrawScenes(runtime.Scenes(), renderer, runtime.Background());
                SDL_RenderPresent(sdl);
            }
        }
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_IdleMainMenuFrame)->Arg(0)->Arg(1)->ArgName("draw")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
