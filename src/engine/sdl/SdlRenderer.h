#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine/render/Renderer.h"

namespace engine {

// The renderer over an SDL_Renderer (a window's or a software one over an image). The canvas is
// scaled to fit the output and centred; texts are rendered at the output's pixel size.
class SdlRenderer final : public Renderer {
  public:
    explicit SdlRenderer(SDL_Renderer* renderer);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Call when the output size may have changed (every frame is fine).
    void UpdateOutputSize();
    // Output pixels to canvas units.
    Vec2 ToCanvas(Vec2 pixel) const;

    void FillRect(const Rect& rect, const Color& color) override;
    bool DrawSprite(const std::string& sprite, const Rect& rect, const Color& tint,
                    const std::optional<Rect>& source) override;
    void DrawText(const std::string& utf8, const Rect& box, const TextStyle& style) override;
    void SetClip(const std::optional<Rect>& clip) override;
    std::optional<Vec2> SpriteSize(const std::string& sprite) override;

    // DejaVu Sans: $CHECKERS_FONT, the assets' Fonts folder, then the usual font folders.
    static std::optional<std::filesystem::path> FindFont(bool bold);

  private:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
    };
    SDL_FRect ToPixels(const Rect& r) const;
    const Texture* Sprite(const std::string& path);
    TTF_Font* Font(int pixels, bool bold);

    SDL_Renderer* renderer_;
    float scale_ = 0.5f;
    float offsetX_ = 0.0f, offsetY_ = 0.0f;
    std::map<std::string, Texture> sprites_;
    std::set<std::string> missingSprites_;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::map<std::string, Texture> texts_;
    bool fontMissingReported_ = false;
};

}  // namespace engine
