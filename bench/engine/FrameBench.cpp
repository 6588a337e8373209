// CPU cost of one frame of an idle menu (a carousel of four tiles with buttons, texts, toggles,
// an input field and a looping animation) in the headless back end.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/BuiltinComponents.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/render/DrawOrder.h"
#include "engine/render/Renderer.h"

namespace {

struct Menu {
    engine::Runtime runtime;
    std::unique_ptr<engine::Backend> backend = engine::CreateHeadlessBackend();

    Menu() {
        engine::Log::SetStderr(false);
        engine::Resources::Get().SetRoot(CHECKERS_ASSETS_DIR);
        engine::RegisterBuiltinComponents();
        auto text = engine::ReadWholeFile(ENGINE_BENCH_MENU);
        auto menu = nlohmann::json::parse(text.value_or("{}"));
        runtime.Scenes().CreateScene("MainMenu");
        for (auto& object : menu["objects"])
            runtime.Scenes().Instantiate(object, nullptr, "IdleMenu");
        for (int i = 0; i < 10; ++i)
            Frame();
    }
    void Frame() {
        backend->PollEvents(runtime);
        runtime.Frame(backend->NextFrameTime());
        backend->Present(runtime);
    }
};

void BM_IdleMenuFrame(benchmark::State& state) {
    Menu menu;
    for (auto _ : state)
        menu.Frame();
    std::size_t objects = 0;
    std::function<void(const engine::SceneObject&)> count = [&](const engine::SceneObject& o) {
        ++objects;
        for (auto& c : o.Children())
            count(*c);
    };
    for (auto* scene : menu.runtime.Scenes().Scenes())
        for (auto& root : scene->Roots())
            count(*root);
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_IdleMenuFrame)->Unit(benchmark::kMicrosecond);

// The same frame with the engine's side of drawing (layout, drawing order, widget draw calls)
// into a renderer that discards them: what a window frame costs before the GPU.
void BM_IdleMenuFrameWithDrawCalls(benchmark::State& state) {
    Menu menu;
    engine::NullRenderer renderer;
    for (auto _ : state) {
        menu.Frame();
        engine::DrawScenes(menu.runtime.Scenes(), renderer, menu.runtime.Background());
    }
}
BENCHMARK(BM_IdleMenuFrameWithDrawCalls)->Unit(benchmark::kMicrosecond);

// For comparison: drawing that menu into an image (what a screenshot costs).
void BM_IdleMenuScreenshot(benchmark::State& state) {
    Menu menu;
    auto file = std::filesystem::temp_directory_path() / "engine-bench-shot.png";
    for (auto _ : state)
        menu.backend->Screenshot(menu.runtime, file);
    std::filesystem::remove(file);
}
BENCHMARK(BM_IdleMenuScreenshot)->Unit(benchmark::kMillisecond);

}  // namespace
