/*
 * Renders the scenes once into an image in memory and saves it as a PNG, so no window is needed.
 * The constructor stacks surface, SDL renderer and SdlRenderer and stops at the first that fails,
 * leaving renderer_ null, which Capture checks before drawing.
 */
#include "engine/sdl/Offscreen.h"

#include <SDL_image.h>

#include "engine/Log.h"
#include "engine/render/DrawOrder.h"

namespace engine {

Offscreen::Offscreen(int width, int height) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        Log::Error(std::string("Offscreen image: ") + SDL_GetError());
        return;
    }
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    if (!sdl_) {
        Log::Error(std::string("Software renderer: ") + SDL_GetError());
        return;
    }
    // Screenshots are single frames: every sprite is rasterised at its size at once.
    renderer_ = std::make_unique<SdlRenderer>(sdl_, SpriteSizing::Exact, surface_);
}

Offscreen::~Offscreen() {
    // SdlRenderer's destructor destroys textures that belong to sdl_, so it must run before that
    // renderer goes.
    renderer_.reset();
    if (sdl_)
        SDL_DestroyRenderer(sdl_);
    if (surface_)
        SDL_FreeSurface(surface_);
}

bool Offscreen::Capture(const SceneManager& scenes, const Color& background,
                        const std::filesystem::path& file) {
    if (!renderer_)
        return false;
    DrawScenes(scenes, *renderer_, background);
    // Carries out SDL's queued drawing, so that the surface holds the finished picture before it
    // is saved.
    SDL_RenderPresent(sdl_);
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    if (IMG_SavePNG(surface_, file.c_str()) != 0) {
        Log::Error("Could not write screenshot " + file.string() + ": " + IMG_GetError());
        return false;
    }
    Log::Info("Screenshot written: " + file.string());
    return true;
}

}  // namespace engine
