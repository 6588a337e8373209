#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

// How sprites drawn at a new pixel size are rasterised.
enum class SpriteSizing {
    // Live frames: a size that keeps changing (a scale tween) is drawn from the nearest bitmap
    // already made, and rasterised once it holds still for a frame.
    Adaptive,
    // Every size is rasterised when first drawn (screenshots, where looks beat speed).
    Exact,
};

// The renderer over an SDL_Renderer (a window's or a software one over an image). The canvas is
// scaled to fit the output and centred; texts are rendered at the output's pixel size, SVG
// sprites are rasterised at the size they take on the output, so neither is ever scaled up.
// Rasterised sprites and rendered texts are kept until they go unused for a while.
class SdlRenderer final : public Renderer {
  public:
    // `target`: the image a software renderer draws into, when known; opaque fills then write
    // into it straight.
    explicit SdlRenderer(SDL_Renderer* renderer, SpriteSizing sizing = SpriteSizing::Adaptive,
                         SDL_Surface* target = nullptr);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Call when the output size may have changed (every frame is fine).
    void UpdateOutputSize();
    // Output pixels to canvas units.
    Vec2 ToCanvas(Vec2 pixel) const;

    void BeginFrame(const Color& background) override;
    void EndFrame() override;
    void FillRect(const Rect& rect, const Color& color) override;
    bool DrawSprite(const std::string& sprite, const Rect& rect, const Color& tint,
                    const std::optional<Rect>& source) override;
    void DrawText(const std::string& utf8, const Rect& box, const TextStyle& style) override;
    void SetClip(const std::optional<Rect>& clip) override;
    void SetAdditive(bool on) override { additive_ = on; }
    float PixelsPerUnit() const override { return scale_; }
    std::optional<Vec2> MeasureText(const std::string& utf8, const TextStyle& style,
                                    float wrapWidth) override;
    std::optional<Vec2> SpriteSize(const std::string& sprite) override;

    // DejaVu Sans: $CHECKERS_FONT, the assets' Fonts folder, then the usual font folders.
    static std::optional<std::filesystem::path> FindFont(bool bold);

    // Bitmaps held for sprites and texts (for tests and benchmarks).
    std::size_t CachedTextures() const;

  private:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        bool opaque = false;            // every pixel fully opaque: drawn without blending
        SDL_Surface* pixels = nullptr;  // an opaque one's pixels, with a software image
    };
    struct Raster {
        int w = 0, h = 0;  // the size asked for
        Texture texture;   // none while the size is only wanted
        std::uint64_t lastUsed = 0;
    };
    struct Sprite {
        bool missing = false;
        int naturalW = 0, naturalH = 0;
        std::string svg;  // the source of an SVG sprite; empty for bitmaps
        Texture natural;  // a bitmap sprite as loaded
        std::vector<Raster> rasters;
    };
    using TextKey = std::tuple<int, int, int, bool, std::string>;
    using TextKeyView = std::tuple<int, int, int, bool, std::string_view>;
    struct TextEntry {
        Texture texture;
        std::uint64_t lastUsed = 0;
    };

    SDL_FRect ToPixels(const Rect& r) const;
    SDL_FRect Backdrop(const Rect& r) const;
    bool Visible(const SDL_Rect& r) const;
    void FlushClear();
    void FillOpaque(const SDL_FRect& px, const Color& c);
    Sprite& LoadSprite(const std::string& path);
    const Texture* SpriteTexture(Sprite& sprite, int w, int h);
    Texture Rasterise(const Sprite& sprite, int w, int h);
    Texture MakeTexture(SDL_Surface* surface);
    void Copy(const Texture& t, const SDL_Rect* src, const SDL_Rect& dst, const Color& tint);
    void DropUnused();
    void DropTexts();
    static void Release(const Texture& t);
    TTF_Font* Font(int pixels, bool bold);

    SDL_Renderer* renderer_;
    SpriteSizing sizing_;
    SDL_Surface* target_;
    float scale_ = 0.5f;
    float offsetX_ = 0.0f, offsetY_ = 0.0f;
    int outputW_ = 0, outputH_ = 0;
    std::optional<SDL_Rect> clip_;
    // The clear of the frame, held back while only opaque fills over the whole canvas come, so
    // the output is filled once.
    std::optional<Color> pendingClear_;
    std::uint64_t frame_ = 0;
    std::unordered_map<std::string, Sprite> sprites_;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::map<TextKey, TextEntry, std::less<>> texts_;  // found by TextKeyView
    bool fontMissingReported_ = false;
    bool additive_ = false;
};

}  // namespace engine
