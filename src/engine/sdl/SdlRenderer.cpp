/*
 * Draws rectangles, sprites and texts given in canvas units through an SDL renderer, scaling the
 * canvas evenly and centring it in the output. BeginFrame only holds the background back in
 * pendingClear_; drawing calls flush it before their own pixels unless they replace or cancel it,
 * and EndFrame flushes what is left. Sprites, sized bitmaps of SVGs, texts and fonts are cached,
 * with frame_ as the clock that ages bitmaps and texts. When target_ is set, opaque fills and
 * copies may write into that image directly, after SDL's queued commands have been flushed.
 */
#include "engine/sdl/SdlRenderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/AtomicFile.h"
#include "engine/Log.h"
#include "engine/Resources.h"

namespace engine {
namespace {

Uint8 Byte(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Rendered texts kept at most; beyond it the ones not drawn this frame go.
constexpr std::size_t kTextCacheLimit = 512;
// Bitmaps of one sprite kept at most (sizes it was drawn at).
constexpr std::size_t kRastersPerSprite = 8;
// Frames a sprite bitmap or a text stays cached without being drawn (10 s at 60 frames).
constexpr std::uint64_t kUnusedFrames = 600;
// A bitmap this close to the wanted size stands in while the size keeps changing.
constexpr float kStandInRatio = 1.2f;

// Pixels a rectangle covers, edges rounded.
SDL_Rect Snap(const SDL_FRect& r) {
    // Both edges are rounded and the width taken from them, so rectangles that touch still touch
    // in pixels. With x 0.4 and w 1.2 the edges become 0 and 2, and a neighbour starting at 1.6
    // also starts at 2; rounding the width itself would give 1 and leave a gap.
    int x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
    int x1 = static_cast<int>(std::lround(r.x + r.w)),
        y1 = static_cast<int>(std::lround(r.y + r.h));
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Covers(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x <= b.x && a.y <= b.y && a.x + a.w >= b.x + b.w && a.y + a.h >= b.y + b.h;
}

bool FullyOpaque(SDL_Surface* surface) {
    // Palettes and colour keys can hide transparency: only plain pixels count.
    if (SDL_HasColorKey(surface) || surface->format->BitsPerPixel <= 8)
        return false;
    if (!surface->format->Amask)
        return true;
    // Other formats with alpha are reported as not opaque without a scan, which costs only
    // blending where a copy would do.
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888)
        return false;
    Uint32 mask = surface->format->Amask;
    SDL_LockSurface(surface);
    bool opaque = true;
    for (int y = 0; y < surface->h && opaque; ++y) {
        auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                                    y * surface->pitch);
        for (int x = 0; x < surface->w; ++x)
            if ((row[x] & mask) != mask) {
                opaque = false;
                break;
            }
    }
    SDL_UnlockSurface(surface);
    return opaque;
}

// A length in an SVG attribute: a number, in pixels when it names a unit.
std::optional<float> SvgLength(std::string_view v) {
    float value = 0.0f;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    std::string_view unit(end, static_cast<std::size_t>(v.data() + v.size() - end));
    // "24" and "24px" give 24, while "100%" or "2em" give none because the rest of the text is not
    // a known unit. Written as a negated comparison, the test refuses NaN along with zero and
    // negative numbers.
    if (ec != std::errc() || !(value > 0.0f) || !(unit.empty() || unit == "px"))
        return std::nullopt;
    return value;
}

// The size an SVG declares on its root element (width and height, or else its viewBox), read
// without rasterising it; none when it says so in some other way.
std::optional<std::pair<int, int>> DeclaredSvgSize(std::string_view svg) {
    auto start = svg.find("<svg");
    auto end = svg.find('>', start);
    if (start == std::string_view::npos || end == std::string_view::npos)
        return std::nullopt;
    std::string_view tag = svg.substr(start, end - start);
    // Finds the quoted value of an attribute in the root tag. The whitespace required before the
    // name keeps "width" from matching inside "stroke-width", and the search then goes on behind
    // the false match. The tag starts with "<svg", so a match always has a character before it.
    auto attribute = [&](std::string_view name) -> std::string_view {
        for (auto at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
            auto quote = at + name.size() + 1;
            if (std::isspace(static_cast<unsigned char>(tag[at - 1])) && quote < tag.size() &&
                tag[quote - 1] == '=' && (tag[quote] == '"' || tag[quote] == '\'')) {
                auto close = tag.find(tag[quote], quote + 1);
                if (close != std::string_view::npos)
                    return tag.substr(quote + 1, close - quote - 1);
            }
        }
        return {};
    };
    std::optional<float> w = SvgLength(attribute("width")), h = SvgLength(attribute("height"));
    // The viewBox counts only when neither side is usable. With just one of width and height the
    // function ends without a size, and LoadSprite measures the file by rasterising it.
    if (!w && !h) {
        std::string_view box = attribute("viewBox");
        float values[4] = {};
        const char* p = box.data();
        const char* last = box.data() + box.size();
        // Reads four numbers separated by spaces or commas, of which the last two are the size: "0
        // 0 24 12" gives 24 by 12. Anything that does not parse, an absent viewBox included, ends
        // with no size.
        for (float& v : values) {
            while (p < last && (*p == ' ' || *p == ','))
                ++p;
            auto [next, ec] = std::from_chars(p, last, v);
            if (ec != std::errc())
                return std::nullopt;
            p = next;
        }
        w = values[2] > 0 ? std::optional(values[2]) : std::nullopt;
        h = values[3] > 0 ? std::optional(values[3]) : std::nullopt;
    }
    if (!w || !h)
        return std::nullopt;
    // Rounded up, so a fraction of a pixel still counts and a positive size never becomes 0: 23.5
    // gives 24.
    return std::pair{static_cast<int>(std::ceil(*w)), static_cast<int>(std::ceil(*h))};
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SpriteSizing sizing, SDL_Surface* target)
    : renderer_(renderer), sizing_(sizing), target_(target) {
    // SDL_ttf counts its initialisations, so it is started only when nobody has done so yet.
    if (!TTF_WasInit() && TTF_Init() != 0)
        Log::Error(std::string("TTF_Init: ") + TTF_GetError());
    IMG_Init(IMG_INIT_PNG);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    UpdateOutputSize();
}

SdlRenderer::~SdlRenderer() {
    // The SDL renderer is not owned here, but the textures belong to it, so it must still be alive
    // when this runs.
    for (auto& [k, s] : sprites_) {
        Release(s.natural);
        for (auto& r : s.rasters)
            Release(r.texture);
    }
    DropTexts();
    for (auto& [k, f] : fonts_)
        TTF_CloseFont(f);
}

void SdlRenderer::DropTexts() {
    for (auto& [k, t] : texts_)
        Release(t.texture);
    texts_.clear();
}

void SdlRenderer::Release(const Texture& t) {
    // Either pointer may be null: pixels is set only for opaque bitmaps kept for direct copying,
    // and a raster that was only wanted has no texture yet.
    SDL_DestroyTexture(t.texture);
    SDL_FreeSurface(t.pixels);
}

// Sizes that are only noted as wanted have no texture and are not counted.
std::size_t SdlRenderer::CachedTextures() const {
    std::size_t n = texts_.size();
    for (auto& [k, s] : sprites_) {
        n += s.natural.texture ? 1 : 0;
        for (auto& r : s.rasters)
            n += r.texture.texture ? 1 : 0;
    }
    return n;
}

void SdlRenderer::UpdateOutputSize() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    // Without a usable size the previous scale and offsets stay, which also keeps ToCanvas from
    // dividing by a zero scale.
    if (w <= 0 || h <= 0)
        return;
    // The smaller ratio lets the whole canvas fit; the side with room to spare gets equal margins
    // through the offsets. If the scaled canvas is 800 pixels wide in an output of 1000, offsetX_
    // is 100.
    float scale =
        std::min(static_cast<float>(w) / kCanvasWidth, static_cast<float>(h) / kCanvasHeight);
    if (scale != scale_)
        DropTexts();  // rendered for the old size
    scale_ = scale;
    outputW_ = w;
    outputH_ = h;
    offsetX_ = (static_cast<float>(w) - kCanvasWidth * scale_) / 2;
    offsetY_ = (static_cast<float>(h) - kCanvasHeight * scale_) / 2;
}

Vec2 SdlRenderer::ToCanvas(Vec2 p) const {
    // The inverse of ToPixels: the margin is taken off before the scale is divided out.
    return {(p.x - offsetX_) / scale_, (p.y - offsetY_) / scale_};
}

SDL_FRect SdlRenderer::ToPixels(const Rect& r) const {
    return {offsetX_ + r.x * scale_, offsetY_ + r.y * scale_, r.w * scale_, r.h * scale_};
}

bool SdlRenderer::Visible(const SDL_Rect& r) const {
    if (r.w <= 0 || r.h <= 0)
        return false;
    // An active clip takes the place of the output here. SetClip has already cut it to the output,
    // so testing against the clip alone is enough.
    SDL_Rect area = clip_.value_or(SDL_Rect{0, 0, outputW_, outputH_});
    return SDL_HasIntersection(&r, &area) == SDL_TRUE;
}

void SdlRenderer::BeginFrame(const Color& background) {
    // The frame number advances first, since every lastUsed stamp of this frame is compared with
    // it. Stale bitmaps and texts are looked for only on each 60th frame.
    if (++frame_ % 60 == 0)
        DropUnused();
    SetClip(std::nullopt);
    // Seen over black, as a window shows it.
    float a = std::clamp(background.a, 0.0f, 1.0f);
    // Blending over black is the same as multiplying by alpha, so the stored colour can be opaque:
    // 0.8 at alpha 0.5 becomes 0.4.
    pendingClear_ = Color{background.r * a, background.g * a, background.b * a, 1.0f};
}

void SdlRenderer::EndFrame() {
    // Needed for a frame in which nothing forced the clear out, such as one without any visible
    // drawing.
    FlushClear();
}

void SdlRenderer::FlushClear() {
    // A pending clear and a clip never exist together: BeginFrame removes the clip before it sets
    // the clear, and SetClip flushes the clear before it sets a clip. The fills below therefore
    // reach the whole output.
    if (!pendingClear_)
        return;
    const Color c = *pendingClear_;
    pendingClear_.reset();
    SDL_FRect canvas = ToPixels({0, 0, kCanvasWidth, kCanvasHeight});
    SDL_FRect output{0, 0, static_cast<float>(outputW_), static_cast<float>(outputH_)};
    // When the canvas fills the output one fill is enough. Otherwise the whole output is blackened
    // first and the canvas painted over it, which leaves the margins black.
    if (Covers(Snap(canvas), Snap(output))) {
        FillOpaque(output, c);
    } else {
        FillOpaque(output, Color::Black());
        FillOpaque(canvas, c);
    }
}

void SdlRenderer::FillOpaque(const SDL_FRect& px, const Color& c) {
    // Writing directly needs an image with 4 bytes per pixel, because the loop below stores whole
    // Uint32 values. Without one, SDL does the fill.
    if (!target_ || target_->format->BytesPerPixel != 4) {
        // No blending: SDL's software renderer then fills whole rows at once.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, Byte(c.r), Byte(c.g), Byte(c.b), 255);
        SDL_RenderFillRectF(renderer_, &px);
        return;
    }
    // Into the image directly: SDL's fill streams past the caches, so it and every blend
    // after it would wait on memory. Whole pixels as SDL takes them from the rectangle.
    SDL_RenderFlush(renderer_);
    SDL_Rect r{static_cast<int>(px.x), static_cast<int>(px.y), static_cast<int>(px.w),
               static_cast<int>(px.h)};
    SDL_Rect area = clip_.value_or(SDL_Rect{0, 0, target_->w, target_->h});
    SDL_Rect fill;
    // The fill is cut to the clip or the image, which keeps the row writes inside the pixel
    // buffer. An empty intersection leaves nothing to do.
    if (!SDL_IntersectRect(&r, &area, &fill))
        return;
    const Uint32 pixel = SDL_MapRGBA(target_->format, Byte(c.r), Byte(c.g), Byte(c.b), 255);
    SDL_LockSurface(target_);
    for (int y = fill.y; y < fill.y + fill.h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target_->pixels) +
                                              static_cast<std::ptrdiff_t>(y) * target_->pitch);
        std::fill_n(row + fill.x, fill.w, pixel);
    }
    SDL_UnlockSurface(target_);
}

SDL_FRect SdlRenderer::Backdrop(const Rect& rect) const {
    SDL_FRect px = ToPixels(rect);
    // Half a canvas unit of tolerance absorbs rounding in the layout. Under a clip the rectangle
    // is not enlarged, even if it matches the canvas.
    const bool wholeCanvas = std::abs(rect.x) < 0.5f && std::abs(rect.y) < 0.5f &&
                             std::abs(rect.w - kCanvasWidth) < 0.5f &&
                             std::abs(rect.h - kCanvasHeight) < 0.5f;
    if (!wholeCanvas || clip_)
        return px;
    // What covers the whole canvas (a screen's background, a popup's dim) covers the whole
    // output, so a window of another shape shows no bars at its sides: scaled to cover it,
    // centred, the overhang cut off.
    const float k = std::max(static_cast<float>(outputW_) / kCanvasWidth,
                             static_cast<float>(outputH_) / kCanvasHeight);
    // Here the larger ratio is used, where UpdateOutputSize takes the smaller, so the result
    // covers the output and its offsets are zero or negative. For a square canvas and an output of
    // 1000 by 500 it is 1000 by 1000, placed at y -250.
    const float w = kCanvasWidth * k, h = kCanvasHeight * k;
    return {(static_cast<float>(outputW_) - w) / 2, (static_cast<float>(outputH_) - h) / 2, w, h};
}

void SdlRenderer::FillRect(const Rect& rect, const Color& c) {
    Uint8 a = Byte(c.a);
    SDL_FRect px = Backdrop(rect);
    // Returning before any flush keeps the clear pending, so a later drawing can still replace it.
    if (a == 0 || !Visible(Snap(px)))
        return;
    if (pendingClear_ && a == 255 &&
        Covers(Snap(px), Snap(ToPixels({0, 0, kCanvasWidth, kCanvasHeight})))) {
        pendingClear_ = c;  // hides everything drawn so far: it becomes the clear
        return;
    }
    FlushClear();
    if (a == 255) {
        FillOpaque(px, c);
        return;
    }
    // A translucent fill mixes with what lies beneath, so it comes after the flush and sets the
    // blend mode again, which an opaque fill through SDL leaves at none.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, Byte(c.r), Byte(c.g), Byte(c.b), a);
    SDL_RenderFillRectF(renderer_, &px);
}

// Takes ownership of the surface: it is either freed here or kept in the returned texture's pixels
// until Release. Null is accepted and gives an empty texture, so the result of a loader can be
// passed straight in.
SdlRenderer::Texture SdlRenderer::MakeTexture(SDL_Surface* surface) {
    if (!surface)
        return {};
    // In the output's own pixel format copies need no conversion per pixel (the software
    // renderer's images and most window renderers use this one).
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888 && !SDL_HasColorKey(surface) &&
        surface->format->BitsPerPixel == 32) {
        if (SDL_Surface* converted =
                SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0)) {
            SDL_FreeSurface(surface);
            surface = converted;
        }
    }
    // The opacity scan needs the pixels, so it happens here, before the surface may be freed.
    Texture t{SDL_CreateTextureFromSurface(renderer_, surface), surface->w, surface->h,
              FullyOpaque(surface)};
    if (!t.texture) {
        SDL_FreeSurface(surface);
        return {};
    }
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    // Opaque pixels are kept to be copied into the software image directly.
    if (t.opaque && target_ && surface->format->format == target_->format->format)
        t.pixels = surface;
    else
        SDL_FreeSurface(surface);
    return t;
}

SdlRenderer::Sprite& SdlRenderer::LoadSprite(const std::string& path) {
    // The entry is made before loading, so a failed sprite stays in the map as missing and its
    // file is neither looked up nor reported again.
    auto [it, added] = sprites_.try_emplace(path);
    Sprite& s = it->second;
    if (!added)
        return s;
    auto file = Resources::Get().Resolve(path, {".png", ".svg"});
    if (file && file->extension() == ".svg") {
        // Kept to be rasterised at each size it is drawn at; its own size matters only for
        // its shape, so a full-size rasterisation is made only when the file does not say it.
        s.svg = ReadWholeFile(*file).value_or("");
        if (auto size = DeclaredSvgSize(s.svg)) {
            std::tie(s.naturalW, s.naturalH) = *size;
            return s;
        }
    }
    // Reached for bitmap files and for an SVG that does not state its size. For the SVG the loaded
    // picture only supplies the natural width and height and is then freed.
    SDL_Surface* surface = file ? IMG_Load(file->c_str()) : nullptr;
    if (!surface) {
        if (file)
            Log::Warning("Unreadable sprite " + path + ": " + IMG_GetError());
        s.svg.clear();
        s.missing = true;
        return s;
    }
    s.naturalW = surface->w;
    s.naturalH = surface->h;
    if (!s.svg.empty())
        SDL_FreeSurface(surface);
    else
        s.natural = MakeTexture(surface);
    // An SVG has no natural texture, so the lack of one means failure only for bitmap files.
    s.missing = s.svg.empty() && !s.natural.texture;
    return s;
}

std::optional<Vec2> SdlRenderer::SpriteSize(const std::string& sprite) {
    const Sprite& s = LoadSprite(sprite);
    if (s.missing)
        return std::nullopt;
    return Vec2{static_cast<float>(s.naturalW), static_cast<float>(s.naturalH)};
}

// Takes the side that needs the larger scale and passes 0 for the other, which lets SDL_image
// derive it from the shape. For a natural size of 100 by 50 and a wanted 60 by 60, 60 * 50 is less
// than 60 * 100, so the height is fixed at 60 and the width becomes 120.
SdlRenderer::Texture SdlRenderer::Rasterise(const Sprite& s, int w, int h) {
    SDL_RWops* rw = SDL_RWFromConstMem(s.svg.data(), static_cast<int>(s.svg.size()));
    if (!rw)
        return {};
    // Scaled evenly to cover the size; a sprite stretched out of its shape is then squeezed
    // along one side only.
    bool byWidth = static_cast<float>(w) * static_cast<float>(s.naturalH) >=
                   static_cast<float>(h) * static_cast<float>(s.naturalW);
    SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, byWidth ? w : 0, byWidth ? 0 : h);
    SDL_RWclose(rw);
    return MakeTexture(surface);
}

// Picks the bitmap for a wanted size: an exact one if it exists, else in Adaptive mode a close one
// while the size is changing, else a new rasterisation. An entry in rasters without a texture only
// records that its size was asked for. The returned pointer points into the vector, so it holds
// only until the next call for the same sprite. Null means that rasterising failed.
const SdlRenderer::Texture* SdlRenderer::SpriteTexture(Sprite& s, int w, int h) {
    auto& rasters = s.rasters;
    // Of the sizes only wanted, the ones not wanted last frame are forgotten.
    std::erase_if(
        rasters, [this](const Raster& r) { return !r.texture.texture && r.lastUsed + 1 < frame_; });
    std::optional<std::size_t> exact, standIn;
    float standInDistance = 0.0f;
    for (std::size_t i = 0; i < rasters.size(); ++i) {
        const Raster& r = rasters[i];
        if (r.w == w && r.h == h) {
            exact = i;
        } else if (r.texture.texture) {
            float kx = static_cast<float>(r.w) / static_cast<float>(w);
            float ky = static_cast<float>(r.h) / static_cast<float>(h);
            // The worst mismatch of the two sides, as a factor of at least 1 whether the bitmap is
            // too large or too small. A bitmap of 100 by 100 for a wanted 110 by 90 gives about
            // 1.11 and qualifies; one of 130 by 130 for 100 by 100 gives 1.3 and does not.
            float d = std::max({kx, 1.0f / kx, ky, 1.0f / ky});
            if (d <= kStandInRatio && (!standIn || d < standInDistance)) {
                standIn = i;
                standInDistance = d;
            }
        }
    }
    if (exact && rasters[*exact].texture.texture) {
        rasters[*exact].lastUsed = frame_;
        return &rasters[*exact].texture;
    }
    // A size also wanted last frame holds still: worth its own bitmap.
    bool settled = exact && rasters[*exact].lastUsed + 1 == frame_;
    // Suppose only a 50 by 50 bitmap exists and 52 by 52 is first wanted in frame 100: the size is
    // noted and the old bitmap returned. If frame 101 wants 52 by 52 again, the size is settled
    // and gets its own bitmap. In an animation that changes size every frame this avoids a
    // rasterisation per frame. With SpriteSizing::Exact the branch is never taken.
    if (sizing_ == SpriteSizing::Adaptive && standIn && !settled) {
        if (exact)
            rasters[*exact].lastUsed = frame_;
        else
            rasters.push_back({w, h, {}, frame_});
        rasters[*standIn].lastUsed = frame_;
        return &rasters[*standIn].texture;
    }
    Texture t = Rasterise(s, w, h);
    if (!t.texture)
        return nullptr;
    if (!exact) {
        if (rasters.size() >= kRastersPerSprite) {
            // A full list gives up the entry that has gone unused the longest. Its texture is
            // released first, since erasing the entry does not free it.
            auto oldest = std::min_element(rasters.begin(), rasters.end(), [](auto& a, auto& b) {
                return a.lastUsed < b.lastUsed;
            });
            Release(oldest->texture);
            rasters.erase(oldest);
        }
        rasters.push_back({w, h, {}, frame_});
        exact = rasters.size() - 1;
    }
    // Covers both the entry just added and one that was noted earlier as wanted and gets its
    // texture only now.
    rasters[*exact].texture = t;
    rasters[*exact].lastUsed = frame_;
    return &rasters[*exact].texture;
}

void SdlRenderer::DropUnused() {
    // Something last drawn in frame 100 is stale from frame 701 on and goes at the next sweep, in
    // frame 720. Natural textures of bitmap sprites are not swept, because LoadSprite would not
    // load them again.
    auto stale = [this](std::uint64_t lastUsed) { return lastUsed + kUnusedFrames < frame_; };
    for (auto& [k, s] : sprites_)
        std::erase_if(s.rasters, [&](Raster& r) {
            if (!stale(r.lastUsed))
                return false;
            Release(r.texture);
            return true;
        });
    std::erase_if(texts_, [&](auto& entry) {
        if (!stale(entry.second.lastUsed))
            return false;
        Release(entry.second.texture);
        return true;
    });
}

void SdlRenderer::Copy(const Texture& t, const SDL_Rect* src, const SDL_Rect& dst,
                       const Color& tint) {
    Uint8 a = Byte(tint.a);
    const SDL_Rect from = src ? *src : SDL_Rect{0, 0, t.w, t.h};
    // Colour, alpha and blend mode are stored in the texture, which is cached and shared between
    // draws, so every path that goes through SDL sets all three again.
    if (additive_) {
        SDL_SetTextureColorMod(t.texture, Byte(tint.r), Byte(tint.g), Byte(tint.b));
        SDL_SetTextureAlphaMod(t.texture, a);
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_ADD);
        SDL_RenderCopy(renderer_, t.texture, src, &dst);
        return;
    }
    // Raw bytes can stand in for SDL's copy only when nothing changes on the way: opaque pixels,
    // no tint, no scaling, and a source part that lies within the bitmap.
    if (t.pixels && a == 255 && Byte(tint.r) == 255 && Byte(tint.g) == 255 && Byte(tint.b) == 255 &&
        from.w == dst.w && from.h == dst.h && from.x >= 0 && from.y >= 0 &&
        from.x + from.w <= t.w && from.y + from.h <= t.h) {
        // Row by row into the software image: SDL's copy streams past the caches as its fill
        // does.
        SDL_RenderFlush(renderer_);
        SDL_Rect area = clip_.value_or(SDL_Rect{0, 0, target_->w, target_->h});
        SDL_Rect to;
        if (!SDL_IntersectRect(&dst, &area, &to))
            return;
        // Moves the source start by as much as the clip cut off. A destination at x -10 cut to 0
        // starts 10 pixels further into the source.
        const int fromX = from.x + to.x - dst.x, fromY = from.y + to.y - dst.y;
        SDL_LockSurface(target_);
        for (int y = 0; y < to.h; ++y)
            std::memcpy(static_cast<Uint8*>(target_->pixels) +
                            static_cast<std::ptrdiff_t>(to.y + y) * target_->pitch + to.x * 4,
                        static_cast<const Uint8*>(t.pixels->pixels) +
                            static_cast<std::ptrdiff_t>(fromY + y) * t.pixels->pitch + fromX * 4,
                        static_cast<std::size_t>(to.w) * 4);
        SDL_UnlockSurface(target_);
        return;
    }
    SDL_SetTextureColorMod(t.texture, Byte(tint.r), Byte(tint.g), Byte(tint.b));
    SDL_SetTextureAlphaMod(t.texture, a);
    // Opaque bitmaps drawn fully opaque are copied, not blended.
    SDL_SetTextureBlendMode(t.texture,
                            t.opaque && a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(renderer_, t.texture, src, &dst);
}

bool SdlRenderer::DrawSprite(const std::string& sprite, const Rect& rect, const Color& tint,
                             const std::optional<Rect>& source) {
    Sprite& s = LoadSprite(sprite);
    if (s.missing)
        return false;
    SDL_Rect dst = Snap(source ? ToPixels(rect) : Backdrop(rect));
    // True although nothing is drawn: false is kept for a sprite that cannot be loaded.
    if (Byte(tint.a) == 0 || !Visible(dst))
        return true;
    const Rect part = source.value_or(Rect{0, 0, 1, 1});
    const Texture* t = &s.natural;
    int wantW = 0, wantH = 0;
    // A part given by source is a fraction of the image, so a quarter of the width shown 50 pixels
    // wide asks for the whole image at 200 pixels.
    if (!s.svg.empty()) {
        // The whole image at the size that gives the part its size on the output.
        float w = static_cast<float>(dst.w) / part.w, h = static_cast<float>(dst.h) / part.h;
        // A sprite blown up far past the output is scaled up from a bitmap of bounded size.
        float limit = 2.0f * static_cast<float>(std::max(outputW_, outputH_));
        if (float k = std::max(w, h) / limit; k > 1.0f)
            w /= k, h /= k;
        // At least one pixel, since SpriteTexture divides by both sides and 0 would tell the SVG
        // loader to choose the side itself.
        wantW = std::max(1, static_cast<int>(std::lround(w)));
        wantH = std::max(1, static_cast<int>(std::lround(h)));
        t = SpriteTexture(s, wantW, wantH);
        // The sprite is marked missing, so later draws stop at once instead of rasterising and
        // logging again.
        if (!t) {
            Log::Warning("Unreadable sprite " + sprite + ": " + IMG_GetError());
            s.missing = true;
            return false;
        }
    }
    SDL_Rect src{static_cast<int>(std::lround(part.x * static_cast<float>(t->w))),
                 static_cast<int>(std::lround(part.y * static_cast<float>(t->h))),
                 static_cast<int>(std::lround(part.w * static_cast<float>(t->w))),
                 static_cast<int>(std::lround(part.h * static_cast<float>(t->h)))};
    // A bitmap made for this size (give or take the pixel rasterising rounds to) is copied
    // pixel for pixel.
    if (wantW && std::abs(t->w - wantW) <= 1 && std::abs(t->h - wantH) <= 1) {
        src.w = dst.w = std::min(dst.w, t->w - src.x);
        src.h = dst.h = std::min(dst.h, t->h - src.y);
    }
    SDL_Rect output{0, 0, outputW_, outputH_};
    // Additive drawing adds to what is beneath, and a translucent bitmap or tint lets it show
    // through, so in these cases the clear is still needed.
    if (pendingClear_ && !additive_ && t->opaque && Byte(tint.a) == 255 && Covers(dst, output))
        pendingClear_.reset();  // the clear would not show
    FlushClear();
    Copy(*t, &src, dst, tint);
    return true;
}

std::optional<std::filesystem::path> SdlRenderer::FindFont(bool bold) {
    const char* name = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    std::vector<std::filesystem::path> candidates;
    // The override is tried first but only for the regular face. Font falls back to that face when
    // no bold file is found, so it can end up serving bold text too.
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
    // The first candidate that is an existing file wins, so the order of the list is the order of
    // preference. The error code keeps an unreadable directory from throwing; it just counts as no
    // match.
    std::error_code ec;
    for (auto& c : candidates)
        if (std::filesystem::is_regular_file(c, ec))
            return c;
    return std::nullopt;
}

TTF_Font* SdlRenderer::Font(int pixels, bool bold) {
    // A font is opened per pixel size and weight and stays open until the destructor. Failures are
    // not cached, so the next request searches again, but the error is logged only once.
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
    if (Byte(style.color.a) == 0)
        return;
    int pixels = std::max(1, static_cast<int>(std::lround(style.size * scale_)));
    SDL_FRect area = ToPixels(box);
    // Kept at 1 or more, because a wrap width of 0 means breaking only at newlines, which is what
    // unwrapped text uses.
    int wrapWidth = style.wrap ? std::max(1, static_cast<int>(area.w)) : 0;
    // The key holds what shapes the bitmap. Alignment belongs to it because it places the lines of
    // a multi-line text within the bitmap; colour and vertical alignment are applied when drawing
    // and are left out.
    const TextKeyView key{pixels, wrapWidth, static_cast<int>(style.hAlign), style.bold, utf8};
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TTF_Font* font = Font(pixels, style.bold);
        if (!font)
            return;
        TTF_SetFontWrappedAlign(font, style.hAlign == HAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                      : style.hAlign == HAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                      : TTF_WRAPPED_ALIGN_CENTER);
        // Rendered white; the colour is applied when drawing, so one texture serves all colours.
        Texture t = MakeTexture(TTF_RenderUTF8_Blended_Wrapped(
            font, utf8.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrapWidth)));
        if (!t.texture)
            return;
        // Texts already drawn this frame are spared, as they are likely to be needed again, so a
        // single frame with more than 512 different texts can still push the cache past its limit.
        if (texts_.size() >= kTextCacheLimit)
            std::erase_if(texts_, [&](auto& entry) {
                if (entry.second.lastUsed == frame_)
                    return false;
                Release(entry.second.texture);
                return true;
            });
        it = texts_
                 .emplace(
                     TextKey{pixels, wrapWidth, static_cast<int>(style.hAlign), style.bold, utf8},
                     TextEntry{t, frame_})
                 .first;
    }
    // Stamped before the visibility test, so a text that is asked for but lies outside the clip
    // stays cached.
    it->second.lastUsed = frame_;
    const Texture& t = it->second.texture;
    float x = area.x, y = area.y;
    if (style.hAlign == HAlign::Center)
        x += (area.w - static_cast<float>(t.w)) / 2;
    else if (style.hAlign == HAlign::Right)
        x += area.w - static_cast<float>(t.w);
    // A text larger than its box gives a negative shift: centred it overhangs both sides equally,
    // aligned to the bottom it overhangs the top.
    if (style.vAlign == VAlign::Middle)
        y += (area.h - static_cast<float>(t.h)) / 2;
    else if (style.vAlign == VAlign::Bottom)
        y += area.h - static_cast<float>(t.h);
    // Whole pixels and the bitmap's own size, so the glyphs are copied without being scaled.
    SDL_Rect dst{static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), t.w, t.h};
    if (!Visible(dst))
        return;
    FlushClear();
    Copy(t, nullptr, dst, style.color);
}

std::optional<Vec2> SdlRenderer::MeasureText(const std::string& utf8, const TextStyle& style,
                                             float wrapWidth) {
    // At the output's pixel size, as the text is drawn.
    const int pixels = std::max(1, static_cast<int>(std::lround(style.size * scale_)));
    TTF_Font* font = Font(pixels, style.bold);
    if (!font)
        return std::nullopt;
    int w = 0, h = 0;
    // A single line can be measured from the font's metrics. Text that wraps or contains newlines
    // is rendered in the cheap solid mode just to read its size, and nothing of it is cached.
    if (wrapWidth <= 0.0f && utf8.find('\n') == std::string::npos) {
        if (TTF_SizeUTF8(font, utf8.c_str(), &w, &h) != 0)
            return std::nullopt;
    } else {
        const int wrap = wrapWidth > 0.0f ? std::max(1, static_cast<int>(wrapWidth * scale_)) : 0;
        SDL_Surface* surface = TTF_RenderUTF8_Solid_Wrapped(font, utf8.c_str(), SDL_Color{},
                                                            static_cast<Uint32>(wrap));
        if (!surface)
            return std::nullopt;
        w = surface->w;
        h = surface->h;
        SDL_FreeSurface(surface);
    }
    // Back to canvas units: 60 pixels at a scale of 1.5 are 40 units.
    return Vec2{static_cast<float>(w) / scale_, static_cast<float>(h) / scale_};
}

void SdlRenderer::SetClip(const std::optional<Rect>& clip) {
    if (!clip) {
        clip_.reset();
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    // The held-back clear covers the whole output: it must come before any clip.
    FlushClear();
    SDL_FRect f = ToPixels(*clip);
    SDL_Rect r{static_cast<int>(std::floor(f.x)), static_cast<int>(std::floor(f.y)),
               static_cast<int>(std::ceil(f.w)), static_cast<int>(std::ceil(f.h))};
    SDL_RenderSetClipRect(renderer_, &r);
    SDL_Rect output{0, 0, outputW_, outputH_};
    SDL_Rect visible{0, 0, 0, 0};
    // clip_ is cut to the output because FillOpaque and Copy use it as the bounds for writing into
    // the image. If the clip lies wholly outside, the result has no area and Visible rejects every
    // drawing.
    SDL_IntersectRect(&r, &output, &visible);
    clip_ = visible;
}

}  // namespace engine
