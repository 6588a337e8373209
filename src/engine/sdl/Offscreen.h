#pragma once

#include <SDL.h>

#include <filesystem>
#include <memory>

#include "engine/sdl/SdlRenderer.h"

namespace engine {

class SceneManager;
struct Color;

// An image in memory with SDL's software renderer over it: screenshots without a window.
class Offscreen {
  public:
    Offscreen(int width, int height);
    ~Offscreen();
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    bool Valid() const { return renderer_ != nullptr; }
    // The renderer over the image (null when it could not be made), for measuring texts.
    SdlRenderer* Renderer() const { return renderer_.get(); }
    // Draws the scenes and writes the image as PNG. False (logged) on failure.
    bool Capture(const SceneManager& scenes, const Color& background,
                 const std::filesystem::path& file);

  private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
};

}  // namespace engine
