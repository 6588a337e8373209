// CPU cost of one frame: an idle menu (a carousel of four tiles with buttons, texts, toggles, an
// input field and a looping animation) and a busy game-like screen (a board with 24 tokens
// moving and fading, highlights pulsing, ten texts), updated and drawn by SDL's software
// renderer at the window's default size of 540×960.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/BuiltinComponents.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/render/DrawOrder.h"
#include "engine/render/Renderer.h"
#include "engine/sdl/SdlRenderer.h"

namespace {

using nlohmann::json;
constexpr double kFrame = 1.0 / 60.0;

void Prepare() {
    engine::Log::SetStderr(false);
    engine::Resources::Get().SetRoot(CHECKERS_ASSETS_DIR);
    engine::RegisterBuiltinComponents();
}

void LoadMenu(engine::Runtime& runtime) {
    auto text = engine::ReadWholeFile(ENGINE_BENCH_MENU);
    auto menu = json::parse(text.value_or("{}"));
    runtime.Scenes().CreateScene("MainMenu");
    for (auto& object : menu["objects"])
        runtime.Scenes().Instantiate(object, nullptr, "IdleMenu");
}

json Sprite(const std::string& name, const std::string& sprite, json rect) {
    return {{"name", name},
            {"rect", std::move(rect)},
            {"components", json::array({{{"type", "Image"}, {"sprite", sprite}}})}};
}

json Label(const std::string& name, const std::string& text, json rect, float size) {
    return {
        {"name", name},
        {"rect", std::move(rect)},
        {"components",
         json::array({{{"type", "Text"}, {"text", text}, {"size", size}, {"color", "#ffffff"}}})}};
}

json At(const char* anchor, float x, float y, float w, float h) {
    return {{"anchor", anchor}, {"pos", {x, y}}, {"size", {w, h}}};
}

engine::TweenOptions Then(std::function<void()> next) {
    engine::TweenOptions options;
    options.onComplete = std::move(next);
    return options;
}

// Moves back and forth between two places for as long as it lives.
void Shuttle(engine::Tweens& tweens, engine::SceneObject& o, engine::Vec2 a, engine::Vec2 b,
             float seconds) {
    engine::TweenOptions options = engine::Eased(engine::Easing::InOutQuad);
    options.onComplete = [&tweens, &o, a, b, seconds] { Shuttle(tweens, o, b, a, seconds); };
    tweens.Move(o, b, seconds, std::move(options));
}

void Pulse(engine::Tweens& tweens, engine::SceneObject& o, float low, float seconds) {
    engine::TweenOptions options = Then([&tweens, &o, low, seconds] {
        tweens.Fade(o, 1.0f, seconds,
                    Then([&tweens, &o, low, seconds] { Pulse(tweens, o, low, seconds); }));
    });
    tweens.Fade(o, low, seconds, std::move(options));
}

void Grow(engine::Tweens& tweens, engine::SceneObject& o, float to, float seconds) {
    engine::TweenOptions options = engine::Eased(engine::Easing::OutBack);
    options.onComplete = [&tweens, &o, to, seconds] {
        tweens.Scale(o, {1, 1}, seconds,
                     Then([&tweens, &o, to, seconds] { Grow(tweens, o, to, seconds); }));
    };
    tweens.Scale(o, {to, to}, seconds, std::move(options));
}

// A game screen in play: background, top bar with two player cards, board, 24 tokens of which
// a few glide between squares and some fade, pulsing highlights on four squares, a growing
// selection marker and ten texts (names, counters, the timer, a bubble).
void LoadGame(engine::Runtime& runtime) {
    const float square = 122.5f, boardX = -3.5f * square, boardY = -3.5f * square;
    json board = Sprite("Board", "Textures/BRD_Board", At("center", 0, 80, 1040, 1040));
    json squares = json::array();
    auto squareAt = [&](int col, int row) {
        return json{{"anchor", "center"},
                    {"pos",
                     {boardX + square * static_cast<float>(col),
                      boardY + square * static_cast<float>(row)}},
                    {"size", {square, square}}};
    };
    for (int i = 0; i < 24; ++i) {
        int row = i < 12 ? i / 4 : 5 + (i - 12) / 4;
        int col = 2 * (i % 4) + (row + 1) % 2;
        const char* sprite = i < 12 ? "Textures/TKN_BLK_Man" : "Textures/TKN_WHT_Man";
        squares.push_back(Sprite("Token" + std::to_string(i), sprite, squareAt(col, row)));
    }
    for (int i = 0; i < 4; ++i)
        squares.push_back(
            Sprite("Highlight" + std::to_string(i), "Textures/FX_MoveTarget", squareAt(2 * i, 4)));
    squares.push_back(Sprite("Selected", "Textures/FX_HighlightSelected", squareAt(3, 5)));
    board["children"] = squares;

    json topBar = Sprite("TopBar", "Textures/PNL_TopBar", At("top", 0, 110, 1080, 220));
    topBar["children"] = json::array({
        Sprite("AvatarLeft", "Textures/AVT_03", At("left", 110, 0, 150, 150)),
        Sprite("AvatarRight", "Textures/AVT_07", At("right", -110, 0, 150, 150)),
        Label("NameLeft", "Player", At("left", 330, -30, 260, 60), 40),
        Label("NameRight", "Computer", At("right", -330, -30, 260, 60), 40),
        Label("CountLeft", "12", At("left", 330, 40, 120, 60), 44),
        Label("CountRight", "12", At("right", -330, 40, 120, 60), 44),
        Label("Timer", "0:30", At("center", 0, 0, 160, 80), 56),
    });
    json canvas = {
        {"name", "Canvas"},
        {"children",
         json::array(
             {Sprite("Background", "Textures/BG_Game", {{"anchor", "stretch"}}), topBar, board,
              Label("Rules", "Brazilian rules", At("bottom", 0, -300, 800, 60), 40),
              Label("Round", "Round 7", At("bottom", 0, -220, 800, 60), 40),
              Label("Hint", "Captures are mandatory", At("bottom", 0, -140, 900, 60), 36)})}};
    runtime.Scenes().CreateScene("Game");
    engine::SceneObject* root = runtime.Scenes().Instantiate(canvas, nullptr, "Game");
    auto& tweens = runtime.GetTweens();
    auto* tokens = root->FindChild("Board");
    for (int i = 0; i < 24; ++i) {
        auto* token = tokens->FindChild("Token" + std::to_string(i));
        engine::Vec2 from = token->Position();
        if (i % 3 == 0)
            Shuttle(tweens, *token, from,
                    from + engine::Vec2{from.x < 0 ? square : -square, i < 12 ? square : -square},
                    0.4f + 0.05f * static_cast<float>(i % 5));
        if (i % 4 == 1)
            Pulse(tweens, *token, 0.3f, 0.5f);
    }
    for (int i = 0; i < 4; ++i)
        Pulse(tweens, *tokens->FindChild("Highlight" + std::to_string(i)), 0.2f, 0.6f);
    Grow(tweens, *tokens->FindChild("Selected"), 1.15f, 0.3f);
}

// The idle menu in the headless back end: updates only.
void BM_IdleMenuFrame(benchmark::State& state) {
    Prepare();
    engine::Runtime runtime;
    LoadMenu(runtime);
    for (int i = 0; i < 10; ++i)
        runtime.Frame(kFrame);
    for (auto _ : state)
        runtime.Frame(kFrame);
}
BENCHMARK(BM_IdleMenuFrame)->Unit(benchmark::kMicrosecond);

// The same frame with the engine's side of drawing (layout, drawing order, widget draw calls)
// into a renderer that discards them: what a window frame costs before the GPU.
void BM_IdleMenuFrameWithDrawCalls(benchmark::State& state) {
    Prepare();
    engine::Runtime runtime;
    LoadMenu(runtime);
    engine::NullRenderer renderer;
    for (auto _ : state) {
        runtime.Frame(kFrame);
        engine::DrawScenes(runtime.Scenes(), renderer, runtime.Background());
    }
}
BENCHMARK(BM_IdleMenuFrameWithDrawCalls)->Unit(benchmark::kMicrosecond);

// A whole frame drawn by the software renderer at 540×960: 0 the idle menu, 1 the busy game
// screen, 2 the game's main menu scene. The first second of frames (rasterising sprites and
// texts) is not counted.
void BM_SoftwareFrame(benchmark::State& state) {
    Prepare();
    engine::Runtime runtime;
    if (state.range(0) == 0)
        LoadMenu(runtime);
    else if (state.range(0) == 1)
        LoadGame(runtime);
    else
        runtime.Scenes().LoadScene("MainMenu");  // the game's own, its game components left out
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!sdl) {
        state.SkipWithError("no software renderer");
        SDL_FreeSurface(surface);
        return;
    }
    {
        engine::SdlRenderer renderer(sdl, engine::SpriteSizing::Adaptive, surface);
        auto frame = [&] {
            runtime.Frame(kFrame);
            engine::DrawScenes(runtime.Scenes(), renderer, runtime.Background());
            SDL_RenderPresent(sdl);
        };
        for (int i = 0; i < 60; ++i)
            frame();
        for (auto _ : state)
            frame();
        state.counters["tweens"] = static_cast<double>(runtime.GetTweens().Count());
        state.counters["textures"] = static_cast<double>(renderer.CachedTextures());
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_SoftwareFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("scene")
    ->Unit(benchmark::kMicrosecond);

// For comparison: drawing the menu into an image and writing it (what a screenshot costs).
void BM_IdleMenuScreenshot(benchmark::State& state) {
    Prepare();
    engine::Runtime runtime;
    LoadMenu(runtime);
    auto backend = engine::CreateHeadlessBackend();
    auto file = std::filesystem::temp_directory_path() / "engine-bench-shot.png";
    for (auto _ : state)
        backend->Screenshot(runtime, file);
    std::filesystem::remove(file);
}
BENCHMARK(BM_IdleMenuScreenshot)->Unit(benchmark::kMillisecond);

}  // namespace
