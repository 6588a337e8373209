// The checkers program: options, data directory, logging, preferences, the back end and the
// frame loop; the game itself starts in StartGame.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/BackendServices.h"
#include "app/GameStartup.h"
#include "app/Options.h"
#include "engine/AtomicFile.h"
#include "engine/Backend.h"
#include "engine/BuiltinComponents.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/ScriptRunner.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/platform/Device.h"
#include "engine/platform/Lifecycle.h"
#include "engine/sdl/SdlWindowBackend.h"
#include "promo/RecGamesDownloader.h"
#include "ui/screens/MenuControllerReplay.h"

namespace {

// The handler only sets this flag, because logging or shutting down inside a signal handler is not
// async-signal-safe. The frame callback polls it and requests the quit.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}

// Without a script the headless game shows its first screen and stops.
constexpr const char* kHeadlessDefaultScript = "wait 2\nquit\n";
constexpr double kPreferenceSaveInterval = 10.0;

}  // namespace

// Returns 2 for bad options or a bad script, and 1 when the data directory or the window cannot be
// had. After a run it returns the runtime's exit code, where a failed final screenshot or
// preference save turns 0 into 1.
int main(int argc, char** argv) {
    std::string error;
    auto options = app::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "checkers: %s (checkers --help lists the options)\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(app::kUsage, stdout);
        return 0;
    }
    if (options->version) {
        std::puts("checkers " CHECKERS_VERSION);
        return 0;
    }

    // The script is read before anything starts, so a bad one changes nothing.
    std::vector<engine::ScriptCommand> script;
    // With --autoplay the matches decide when a headless run ends; a script only adds to it.
    if (options->script || (options->headless && !options->autoplay.enabled)) {
        std::string text = kHeadlessDefaultScript;
        if (options->script) {
            auto file = engine::ReadWholeFile(*options->script);
            if (!file) {
                std::fprintf(stderr, "checkers: cannot read script %s\n", options->script->c_str());
                return 2;
            }
            text = *file;
        }
        auto parsed = engine::ScriptRunner::Parse(text, error);
        if (!parsed) {
            std::fprintf(stderr, "checkers: script %s: %s\n",
                         options->script ? options->script->c_str() : "", error.c_str());
            return 2;
        }
        script = std::move(*parsed);
    }

    std::error_code ec;
    // A directory that already exists is no error here; ec is set only when the path cannot be
    // made.
    std::filesystem::create_directories(options->dataDir, ec);
    if (ec) {
        std::fprintf(stderr, "checkers: cannot create data directory %s: %s\n",
                     options->dataDir.c_str(), ec.message().c_str());
        return 1;
    }
    engine::Log::SetLevel(options->logLevel);
    // The log file lies in the data directory, so this has to follow its creation.
    engine::Log::SetFile(options->dataDir / "checkers.log");
    engine::Log::Info("checkers starting; data in " + options->dataDir.string());
    // A missing assets folder is logged but does not stop the start.
    if (!std::filesystem::is_directory(options->assetsDir, ec))
        engine::Log::Error("Assets folder not found: " + options->assetsDir.string());
    engine::Resources::Get().SetRoot(options->assetsDir);
    engine::PreferenceStore::Install(
        std::make_unique<engine::PreferenceStore>(options->dataDir / "preferences.json"));
    engine::Device::Get().LoadId(options->dataDir);
    if (!options->lang.empty())
        engine::Device::Get().SetLanguageOverride(options->lang);

    // Declared outside the block so that the code survives the runtime's destruction and the
    // preference save can still change it.
    int exitCode = 0;
    {
        // Outlives the runtime: the game's objects use it until they are gone.
        app::BackendServices backendServices(*options);
        // Locals are destroyed in reverse order, so the script runner, the backend and then this
        // runtime go before backendServices. Keep the declarations in this order.
        engine::Runtime runtime;
        runtime.SetPreferenceAutosave(kPreferenceSaveInterval);
        engine::HeadlessOptions headless;
        // The server's waits (a ticket's give-up, a turn's time-out) run on its real clock.
        headless.speedLimit = [&] {
            // Asked anew on each call, so the limit follows the online work as it starts and ends.
            // The lambda refers to options and backendServices, which both outlive the backend.
            const bool busy = backendServices.OnlineBusy() || promo::RecGamesDownloader::Running();
            return busy ? options->timeScale : 0.0;
        };
        std::unique_ptr<engine::Backend> backend = options->headless
                                                       ? engine::CreateHeadlessBackend(headless)
                                                       : engine::CreateWindowBackend(runtime);
        if (!backend) {
            engine::Log::Error("No window could be opened; try --headless");
            return 1;
        }
        // Set after the backend is created, so these handlers replace any that its creation put in
        // place.
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);

        if (options->open)
            ui::MenuControllerReplay::Request(ui::ReadReplayFile(*options->open));
        // The replay request above and this registration come before StartGame, so both are in
        // place when the game starts.
        engine::RegisterBuiltinComponents();
        app::StartGame(runtime, *options, backendServices);

        std::unique_ptr<engine::ScriptRunner> runner;
        // A script file that parses to no commands still gets a runner. Without one the frame
        // callback of a headless run would have no end condition but a signal.
        if (!script.empty() || options->script) {
            runner = std::make_unique<engine::ScriptRunner>(
                std::move(script), runtime,
                [&](const std::string& file) { return backend->Screenshot(runtime, file); });
        }
        // The stop flag is tested before the runner, so a signal also ends a run that has no
        // script.
        engine::RunFrameLoop(runtime, *backend, [&] {
            if (g_stop)
                runtime.RequestQuit(0);
            if (!runner)
                return;
            // Ticking before the Finished test lets a script that ends in this frame quit in the
            // same frame. That quit passes on the current exit code and so keeps one set earlier.
            runner->Tick();
            // A headless run ends with its script; a window stays open for the player.
            if (runner->Finished() && options->headless && !options->autoplay.enabled)
                runtime.RequestQuit(runtime.ExitCode());
        });

        // Quit listeners run while the runtime, the backend and the services still exist. The exit
        // code is read afterwards, so one set during quitting counts.
        engine::Lifecycle::RaiseQuit();
        exitCode = runtime.ExitCode();
        // A failed screenshot only replaces a zero code: 0 becomes 1, while an earlier 3 stays 3.
        if (options->screenshot && !backend->Screenshot(runtime, *options->screenshot) &&
            exitCode == 0)
            exitCode = 1;
        if (runner && runner->Failed())
            std::fprintf(stderr, "checkers: script failed at %s\n", runner->Failure().c_str());
    }
    // Saving after the block includes preferences written while the game's objects were being
    // destroyed.
    if (!engine::PreferenceStore::Get().Save())
        exitCode = exitCode ? exitCode : 1;
    engine::Log::Info("checkers stopped (exit code " + std::to_string(exitCode) + ")");
    engine::Log::SetFile({});
    return exitCode;
}
