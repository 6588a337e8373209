/*
 * Connects an SDL 2 window to the engine's runtime, turning SDL events into input calls and
 * drawing the runtime's scenes to the screen. CreateWindowBackend builds the object and opens it;
 * after that, PollEvents feeds Input, NextFrameTime measures the step and Present draws. Pointer
 * positions pass through the same renderer that draws the scenes, so taps and pictures share one
 * canvas mapping. Some requests come back the other way: Input signals and the Lifecycle hooks
 * installed on opening end in SDL calls.
 */
#include "engine/sdl/SdlWindowBackend.h"

#include <SDL.h>

#include <algorithm>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/platform/Device.h"
#include "engine/platform/Lifecycle.h"
#include "engine/platform/PlatformServices.h"
#include "engine/render/DrawOrder.h"
#include "engine/sdl/Offscreen.h"
#include "engine/sdl/SdlAudio.h"
#include "engine/sdl/SdlRenderer.h"

namespace engine {
namespace {

// Usable only after Open has returned true: the other methods use sdl_, window_ and renderer_
// without null checks.
class SdlWindowBackend final : public Backend {
  public:
    // Also runs on a half-opened object when Open fails, hence the null checks. The hooks and the
    // clipboard function are reached through static calls, so they are taken down by hand rather
    // than with a member.
    ~SdlWindowBackend() override {
        Lifecycle::SetSleepHook(nullptr);
        Lifecycle::SetOrientationHook(nullptr);
        PlatformServices::Get().SetClipboard(nullptr);
        // Must go before SDL_DestroyRenderer: the textures it caches belong to sdl_.
        renderer_.reset();
        if (handCursor_)
            SDL_FreeCursor(handCursor_);
        if (arrowCursor_)
            SDL_FreeCursor(arrowCursor_);
        if (sdl_)
            SDL_DestroyRenderer(sdl_);
        if (window_)
            SDL_DestroyWindow(window_);
    }

    // A false return may leave some members set; the destructor frees them.
    bool Open(Runtime& runtime, const WindowOptions& o) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            Log::Error(std::string("Cannot start video: ") + SDL_GetError());
            return false;
        }
        // SDL reads this hint when a texture is created, so it is set before any renderer exists.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        // Touches arrive as finger events; the mouse copies of them would tap twice.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        window_ =
            SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             o.width, o.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            Log::Error(std::string("Cannot open window: ") + SDL_GetError());
            return false;
        }
        sdl_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        // Only this first failure is survivable; if the software renderer fails too, opening
        // stops.
        if (!sdl_) {
            Log::Warning(std::string("No accelerated renderer, using software: ") + SDL_GetError());
            sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!sdl_) {
            Log::Error(std::string("Cannot create renderer: ") + SDL_GetError());
            return false;
        }
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(sdl_, &info);
        // Taken from what the renderer reports, not from what was requested, as the software
        // fallback is created without vsync. NextFrameTime paces the loop itself when this is
        // false.
        vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        Log::Info(std::string("Renderer: ") + info.name);
        renderer_ = std::make_unique<SdlRenderer>(sdl_);
        // SDL 2 can switch text input on along with video, so it is turned off until
        // textInputWanted asks for it.
        SDL_StopTextInput();
        // F11 and Alt+Enter come back here through Input: PollEvents sends Key::Fullscreen and
        // this subscription acts on it.
        keys_ = runtime.GetInput().keyPressed.Subscribe([this](Key key) {
            if (key == Key::Fullscreen)
                ToggleFullscreen();
        });
        // SDL returns 0 on success, turned here into true.
        PlatformServices::Get().SetClipboard(
            [](const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; });
        handCursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
        arrowCursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        textInput_ = runtime.GetInput().textInputWanted.Subscribe([](bool on) {
            if (on)
                SDL_StartTextInput();
            else
                SDL_StopTextInput();
        });
        // Audio is optional: if it cannot be opened, the runtime's audio is left as it was and the
        // window still opens.
        if (o.audio) {
            if (auto audio = SdlAudio::Open())
                runtime.SetAudio(std::move(audio));
        }
        Lifecycle::SetSleepHook([](SleepTimeout t) {
            if (t == SleepTimeout::NeverSleep)
                SDL_DisableScreenSaver();
            else
                SDL_EnableScreenSaver();
        });
        // A desktop window keeps its portrait canvas whatever is asked; it only reports.
        Lifecycle::SetOrientationHook([](ScreenOrientation o) {
            if (o != ScreenOrientation::Portrait)
                Log::Info("Orientation request ignored: the window stays portrait");
        });
        UpdateScreenSize();
        // Starts the clock at the end of opening, so the first frame does not count the time spent
        // above.
        last_ = SDL_GetPerformanceCounter();
        return true;
    }

    void PollEvents(Runtime& runtime) override {
        Input& input = runtime.GetInput();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    runtime.RequestQuit(0);
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                        Lifecycle::RaiseFocus(true);
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                        Lifecycle::RaiseFocus(false);
                    // SDL sends this for resizes by the user and by the program alike.
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                        UpdateScreenSize();
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    // The touch check backs up the hint set in Open: fingers are handled by their
                    // own cases below.
                    if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                        input.PointerDown(FromWindow(e.button.x, e.button.y));
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                        input.PointerUp(FromWindow(e.button.x, e.button.y));
                    break;
                case SDL_MOUSEMOTION:
                    if (e.motion.which != SDL_TOUCH_MOUSEID)
                        input.PointerMove(FromWindow(e.motion.x, e.motion.y));
                    break;
                case SDL_MOUSEWHEEL: {
                    // The pointer position is asked for separately, in window coordinates. One
                    // wheel step scrolls 80, so a wheel.y of -2 gives -160.
                    int x = 0, y = 0;
                    SDL_GetMouseState(&x, &y);
                    input.Scroll(FromWindow(x, y), static_cast<float>(e.wheel.y) * 80.0f);
                    break;
                }
                case SDL_FINGERDOWN:
                    input.PointerDown(FromTouch(e.tfinger.x, e.tfinger.y));
                    break;
                case SDL_FINGERUP:
                    input.PointerUp(FromTouch(e.tfinger.x, e.tfinger.y));
                    break;
                case SDL_FINGERMOTION:
                    input.PointerMove(FromTouch(e.tfinger.x, e.tfinger.y));
                    break;
                case SDL_TEXTINPUT:
                    input.TextInput(e.text.text);
                    break;
                case SDL_DROPFILE:
                    if (e.drop.file) {
                        // The string belongs to the receiver of the event and is freed right after
                        // this call, so its pointer must not be kept.
                        input.FileDrop(e.drop.file);
                        SDL_free(e.drop.file);
                    }
                    break;
                case SDL_KEYDOWN:
                    switch (e.key.keysym.sym) {
                        case SDLK_BACKSPACE:
                            input.KeyPress(Key::Backspace);
                            break;
                        case SDLK_RETURN:
                        case SDLK_KP_ENTER:
                            input.KeyPress((e.key.keysym.mod & KMOD_ALT) ? Key::Fullscreen
                                                                         : Key::Enter);
                            break;
                        case SDLK_F11:
                            input.KeyPress(Key::Fullscreen);
                            break;
                        case SDLK_ESCAPE:
                            input.KeyPress(Key::Escape);
                            break;
                        case SDLK_LEFT:
                            input.KeyPress(Key::Left);
                            break;
                        case SDLK_RIGHT:
                            input.KeyPress(Key::Right);
                            break;
                        case SDLK_HOME:
                            input.KeyPress(Key::Home);
                            break;
                        case SDLK_END:
                            input.KeyPress(Key::End);
                            break;
                        case SDLK_z:
                            // Without Ctrl the key press is ignored here; a typed z arrives as
                            // SDL_TEXTINPUT.
                            if (e.key.keysym.mod & KMOD_CTRL)
                                input.KeyPress(Key::Undo);
                            break;
                        default:
                            break;
                    }
                    break;
                default:
                    break;
            }
        }
    }

    double NextFrameTime() override {
        Uint64 now = SDL_GetPerformanceCounter();
        double dt =
            static_cast<double>(now - last_) / static_cast<double>(SDL_GetPerformanceFrequency());
        // Without vsync the rest of a 1/60 s frame is slept away. With dt at 0.004 s, 12.67 ms
        // remain, cut to 12 for SDL_Delay; the time is then measured again so the result includes
        // the sleep.
        if (!vsync_ && dt < 1.0 / 60.0) {
            SDL_Delay(static_cast<Uint32>((1.0 / 60.0 - dt) * 1000.0));
            now = SDL_GetPerformanceCounter();
            dt = static_cast<double>(now - last_) /
                 static_cast<double>(SDL_GetPerformanceFrequency());
        }
        // Stores the real time, not the clamped step: after a 3 s stall this call returns 0.1 and
        // the other 2.9 s are dropped, not carried into the next frame.
        last_ = now;
        // A long stall (a dragged window, a debugger) counts as one slow frame.
        return std::clamp(dt, 0.0, 0.1);
    }

    void Present(Runtime& runtime) override {
        // The pointer shows what a click would do.
        SDL_Cursor* cursor = runtime.GetInput().HoverClickable() ? handCursor_ : arrowCursor_;
        // A cursor that could not be created is null and leaves the current one showing; the
        // comparison avoids setting the same cursor every frame.
        if (cursor && cursor != SDL_GetCursor())
            SDL_SetCursor(cursor);
        // Comes before drawing so that a resized window is drawn at its new scale.
        renderer_->UpdateOutputSize();
        DrawScenes(runtime.Scenes(), *renderer_, runtime.Background());
        SDL_RenderPresent(sdl_);
    }

    // Draws the scenes again into an offscreen image of the output's pixel size instead of reading
    // the window back. The size is kept at 1 or more, even if the output reports 0.
    bool Screenshot(Runtime& runtime, const std::filesystem::path& file) override {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(sdl_, &w, &h);
        Offscreen image(std::max(1, w), std::max(1, h));
        return image.Capture(runtime.Scenes(), runtime.Background(), file);
    }

  private:
    void ToggleFullscreen() {
        // Read before the switch, so the log line below names the state being entered.
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            Log::Warning(std::string("Cannot change fullscreen: ") + SDL_GetError());
        else
            Log::Info(full ? "Fullscreen off" : "Fullscreen on");
        UpdateScreenSize();
    }
    // Reports output pixels, which on a high-DPI display outnumber the window's own units.
    void UpdateScreenSize() {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(sdl_, &w, &h);
        Device::Get().SetScreenSize(w, h);
    }
    // Mouse events use window units, while ToCanvas expects output pixels. In a 540x960 window
    // with a 1080x1920 output, a click at (100, 200) becomes pixel (200, 400) before the canvas
    // mapping.
    Vec2 FromWindow(int x, int y) const {
        int ww = 1, wh = 1, pw = 1, ph = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        SDL_GetRendererOutputSize(sdl_, &pw, &ph);
        return renderer_->ToCanvas(
            {static_cast<float>(x) * static_cast<float>(pw) / static_cast<float>(ww),
             static_cast<float>(y) * static_cast<float>(ph) / static_cast<float>(wh)});
    }
    // SDL gives finger positions as fractions of the window, so they are multiplied by the output
    // size: (0.5, 0.25) on 1080x1920 is pixel (540, 480).
    Vec2 FromTouch(float nx, float ny) const {
        int pw = 1, ph = 1;
        SDL_GetRendererOutputSize(sdl_, &pw, &ph);
        return renderer_->ToCanvas({nx * static_cast<float>(pw), ny * static_cast<float>(ph)});
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    Subscription textInput_;
    Subscription keys_;
    SDL_Cursor* handCursor_ = nullptr;
    SDL_Cursor* arrowCursor_ = nullptr;
    // Performance counter reading at the previous frame, in ticks; divided by the counter's
    // frequency to get seconds.
    Uint64 last_ = 0;
    bool vsync_ = false;
};

}  // namespace

std::unique_ptr<Backend> CreateWindowBackend(Runtime& runtime, const WindowOptions& options) {
    auto backend = std::make_unique<SdlWindowBackend>();
    // On failure the partly opened backend is destroyed on return, which releases whatever it had
    // created.
    if (!backend->Open(runtime, options))
        return nullptr;
    return backend;
}

}  // namespace engine
