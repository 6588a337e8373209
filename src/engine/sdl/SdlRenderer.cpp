#include "engine/sdl/SdlRenderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/Log.h"
#include "engine/Resources.h"

namespace engine {
namespace {

Uint8 Byte(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Rendered texts kept at most; beyond it the cache starts over.
constexpr std::size_t kTextCacheLimit = 512;

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
    if (!TTF_WasInit() && TTF_Init() != 0)
        Log::Error(std::string("TTF_Init: ") + TTF_GetError());
    IMG_Init(IMG_INIT_PNG);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    UpdateOutputSize();
}

SdlRenderer::~SdlRenderer() {
    for (auto& [k, t] : sprites_)
        SDL_DestroyTexture(t.texture);
    for (auto& [k, t] : texts_)
        SDL_DestroyTexture(t.texture);
    for (auto& [k, f] : fonts_)
        TTF_CloseFont(f);
}

void SdlRenderer::UpdateOutputSize() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (w <= 0 || h <= 0)
        return;
    float scale =
        std::min(static_cast<float>(w) / kCanvasWidth, static_cast<float>(h) / kCanvasHeight);
    if (scale != scale_) {
        // Texts were rendered for the old size.
        for (auto& [k, t] : texts_)
            SDL_DestroyTexture(t.texture);
        texts_.clear();
    }
    scale_ = scale;
    offsetX_ = (static_cast<float>(w) - kCanvasWidth * scale_) / 2;
    offsetY_ = (static_cast<float>(h) - kCanvasHeight * scale_) / 2;
}

Vec2 SdlRenderer::ToCanvas(Vec2 p) const {
    return {(p.x - offsetX_) / scale_, (p.y - offsetY_) / scale_};
}

SDL_FRect SdlRenderer::ToPixels(const Rect& r) const {
    return {offsetX_ + r.x * scale_, offsetY_ + r.y * scale_, r.w * scale_, r.h * scale_};
}

void SdlRenderer::FillRect(const Rect& rect, const Color& c) {
    SDL_FRect px = ToPixels(rect);
    SDL_SetRenderDrawColor(renderer_, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
    SDL_RenderFillRectF(renderer_, &px);
}

const SdlRenderer::Texture* SdlRenderer::Sprite(const std::string& path) {
    if (auto it = sprites_.find(path); it != sprites_.end())
        return &it->second;
    if (missingSprites_.count(path))
        return nullptr;
    auto file = Resources::Get().Resolve(path, {".png", ".svg"});
    SDL_Surface* surface = file ? IMG_Load(file->c_str()) : nullptr;
    if (!surface) {
        if (file)
            Log::Warning("Unreadable sprite " + path + ": " + IMG_GetError());
        missingSprites_.insert(path);
        return nullptr;
    }
    Texture t{SDL_CreateTextureFromSurface(renderer_, surface), surface->w, surface->h};
    SDL_FreeSurface(surface);
    if (!t.texture) {
        missingSprites_.insert(path);
        return nullptr;
    }
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    return &sprites_.emplace(path, t).first->second;
}

std::optional<Vec2> SdlRenderer::SpriteSize(const std::string& sprite) {
    const Texture* t = Sprite(sprite);
    if (!t)
        return std::nullopt;
    return Vec2{static_cast<float>(t->w), static_cast<float>(t->h)};
}

bool SdlRenderer::DrawSprite(const std::string& sprite, const Rect& rect, const Color& tint,
                             const std::optional<Rect>& source) {
    const Texture* t = Sprite(sprite);
    if (!t)
        return false;
    SDL_SetTextureColorMod(t->texture, Byte(tint.r), Byte(tint.g), Byte(tint.b));
    SDL_SetTextureAlphaMod(t->texture, Byte(tint.a));
    SDL_FRect dst = ToPixels(rect);
    if (source) {
        SDL_Rect src{static_cast<int>(source->x * t->w), static_cast<int>(source->y * t->h),
                     static_cast<int>(source->w * t->w), static_cast<int>(source->h * t->h)};
        SDL_RenderCopyF(renderer_, t->texture, &src, &dst);
    } else {
        SDL_RenderCopyF(renderer_, t->texture, nullptr, &dst);
    }
    return true;
}

std::optional<std::filesystem::path> SdlRenderer::FindFont(bool bold) {
    const char* name = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    std::vector<std::filesystem::path> candidates;
    if (const char* env = std::getenv("CHECKERS_FONT"); env && *env && !bold)
        candidates.emplace_back(env);
    candidates.push_back(Resources::Get().Root() / "Fonts" / name);
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        candidates.push_back(std::filesystem::path(data) / "fonts" / name);
    if (const char* home = std::getenv("HOME"); home && *home) {
        candidates.push_back(std::filesystem::path(home) / ".local/share/fonts" / name);
        candidates.push_back(std::filesystem::path(home) / ".fonts" / name);
    }
    for (const char* dir :
         {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF", "/usr/share/fonts/dejavu",
          "/usr/share/fonts/dejavu-sans-fonts", "/usr/local/share/fonts"})
        candidates.push_back(std::filesystem::path(dir) / name);
    std::error_code ec;
    for (auto& c : candidates)
        if (std::filesystem::is_regular_file(c, ec))
            return c;
    return std::nullopt;
}

TTF_Font* SdlRenderer::Font(int pixels, bool bold) {
    auto key = std::make_pair(pixels, bold);
    if (auto it = fonts_.find(key); it != fonts_.end())
        return it->second;
    auto path = FindFont(bold);
    if (!path && bold)
        path = FindFont(false);
    TTF_Font* font = path ? TTF_OpenFont(path->c_str(), pixels) : nullptr;
    if (!font) {
        if (!fontMissingReported_)
            Log::Error("Font DejaVu Sans not found (set CHECKERS_FONT to its .ttf file)");
        fontMissingReported_ = true;
        return nullptr;
    }
    fonts_[key] = font;
    return font;
}

void SdlRenderer::DrawText(const std::string& utf8, const Rect& box, const TextStyle& style) {
    int pixels = std::max(1, static_cast<int>(std::lround(style.size * scale_)));
    SDL_FRect area = ToPixels(box);
    int wrapWidth = style.wrap ? std::max(1, static_cast<int>(area.w)) : 0;
    std::string key = std::to_string(pixels) + (style.bold ? "b" : "r") +
                      std::to_string(wrapWidth) + std::to_string(static_cast<int>(style.hAlign)) +
                      "|" + utf8;
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TTF_Font* font = Font(pixels, style.bold);
        if (!font)
            return;
        TTF_SetFontWrappedAlign(font, style.hAlign == HAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                      : style.hAlign == HAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                      : TTF_WRAPPED_ALIGN_CENTER);
        // Rendered white; the colour is applied when drawing, so one texture serves all colours.
        SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(
            font, utf8.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrapWidth));
        if (!surface)
            return;
        if (texts_.size() >= kTextCacheLimit) {
            for (auto& [k, t] : texts_)
                SDL_DestroyTexture(t.texture);
            texts_.clear();
        }
        Texture t{SDL_CreateTextureFromSurface(renderer_, surface), surface->w, surface->h};
        SDL_FreeSurface(surface);
        if (!t.texture)
            return;
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        it = texts_.emplace(key, t).first;
    }
    const Texture& t = it->second;
    float w = static_cast<float>(t.w), h = static_cast<float>(t.h);
    float x = area.x, y = area.y;
    if (style.hAlign == HAlign::Center)
        x += (area.w - w) / 2;
    else if (style.hAlign == HAlign::Right)
        x += area.w - w;
    if (style.vAlign == VAlign::Middle)
        y += (area.h - h) / 2;
    else if (style.vAlign == VAlign::Bottom)
        y += area.h - h;
    SDL_SetTextureColorMod(t.texture, Byte(style.color.r), Byte(style.color.g),
                           Byte(style.color.b));
    SDL_SetTextureAlphaMod(t.texture, Byte(style.color.a));
    SDL_FRect dst{x, y, w, h};
    SDL_RenderCopyF(renderer_, t.texture, nullptr, &dst);
}

void SdlRenderer::SetClip(const std::optional<Rect>& clip) {
    if (!clip) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    SDL_FRect f = ToPixels(*clip);
    SDL_Rect r{static_cast<int>(std::floor(f.x)), static_cast<int>(std::floor(f.y)),
               static_cast<int>(std::ceil(f.w)), static_cast<int>(std::ceil(f.h))};
    SDL_RenderSetClipRect(renderer_, &r);
}

}  // namespace engine
