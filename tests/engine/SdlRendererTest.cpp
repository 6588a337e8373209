// The SDL renderer over a software image: what lands in the pixels, and what it keeps cached.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/sdl/SdlRenderer.h"

namespace engine {
namespace {

// An opaque 8×8 checkerboard of 2-unit cells, red and blue.
constexpr const char* kChecker =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8" viewBox="0 0 8 8">)"
    R"(<rect width="8" height="8" fill="#ff0000"/>)"
    R"(<rect x="2" width="2" height="2" fill="#0000ff"/><rect x="6" width="2" height="2" fill="#0000ff"/>)"
    R"(<rect y="2" width="2" height="2" fill="#0000ff"/><rect x="4" y="2" width="2" height="2" fill="#0000ff"/>)"
    R"(<rect x="2" y="4" width="2" height="2" fill="#0000ff"/><rect x="6" y="4" width="2" height="2" fill="#0000ff"/>)"
    R"(<rect y="6" width="2" height="2" fill="#0000ff"/><rect x="4" y="6" width="2" height="2" fill="#0000ff"/>)"
    R"(</svg>)";

// Output settings for one renderer. The defaults are half the 1080 by 1920 canvas, so one pixel
// stands for two canvas units and no bars are left; a test names just the fields it changes.
struct Output {
    int width = 540;
    int height = 960;
    bool direct = true;  // the renderer knows the image and writes opaque pixels itself
    SpriteSizing sizing = SpriteSizing::Exact;
};

class SdlRendererTest : public ::testing::Test {
  protected:
    // The process id in the directory name keeps test processes that run side by side out of each
    // other's assets.
    SdlRendererTest()
        : assets_(std::filesystem::temp_directory_path() /
                  ("sdl-renderer-test-" + std::to_string(::getpid()))) {
        Log::SetStderr(false);
        std::filesystem::create_directories(assets_ / "Textures");
        // The temporary stream closes at the end of this statement, so the image is complete on
        // disk before a renderer asks for it.
        std::ofstream(assets_ / "Textures" / "Checker.svg") << kChecker;
        Resources::Get().SetRoot(assets_);
    }
    ~SdlRendererTest() override {
        // The SDL handles are raw pointers, so the fixture has to release them itself.
        Close();
        std::filesystem::remove_all(assets_);
    }

    // Replaces the renderer and its image. A reference from an earlier call dangles afterwards,
    // and the old pixels are gone too, so anything to be compared must be copied out first.
    SdlRenderer& Open(const Output& o) {
        Close();
        surface_ =
            SDL_CreateRGBSurfaceWithFormat(0, o.width, o.height, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl_ = SDL_CreateSoftwareRenderer(surface_);
        // A null surface leaves the renderer nothing to write into, so its drawing has to go
        // through SDL.
        renderer_ = std::make_unique<SdlRenderer>(sdl_, o.sizing, o.direct ? surface_ : nullptr);
        return *renderer_;
    }
    // Tears down in reverse order of creation: the SdlRenderer works on sdl_, and sdl_ draws into
    // surface_. The pointers are cleared so that a second call, as from the destructor, does
    // nothing.
    void Close() {
        renderer_.reset();
        if (sdl_)
            SDL_DestroyRenderer(sdl_);
        if (surface_)
            SDL_FreeSurface(surface_);
        sdl_ = nullptr;
        surface_ = nullptr;
    }
    // Reads one pixel as 0xAARRGGBB. The pitch is in bytes and may include padding, hence the
    // division by 4: with a pitch of 2400, pixel (5, 480) is entry 480 * 600 + 5 = 288005.
    Uint32 Pixel(int x, int y) const {
        return static_cast<const Uint32*>(surface_->pixels)[y * surface_->pitch / 4 + x];
    }
    // Copies the image row by row without any row padding, so two images of one size compare by
    // their visible pixels and the copy outlives the surface.
    std::vector<Uint32> Pixels() const {
        std::vector<Uint32> all;
        for (int y = 0; y < surface_->h; ++y)
            for (int x = 0; x < surface_->w; ++x)
                all.push_back(Pixel(x, y));
        return all;
    }

    std::filesystem::path assets_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
};

// A frame of fills, a clip and sprites, drawn with and without writing straight into the
// image, and over a letterboxed output.
void DrawScene(SdlRenderer& r) {
    r.BeginFrame({0.2f, 0.4f, 0.6f, 1.0f});
    // Opaque and as large as the canvas, so it hides the background colour completely.
    r.FillRect({0, 0, 1080, 1920}, {0, 0.5f, 0, 1});
    r.FillRect({100, 100, 400, 400}, {1, 1, 1, 0.5f});
    r.DrawSprite("Textures/Checker", {600, 100, 200, 200}, Color::White(), std::nullopt);
    r.DrawSprite("Textures/Checker", {800, 600, 150, 150}, Color::White(),
                 Rect{0.5f, 0.25f, 0.5f, 0.5f});  // a part, as of a sprite sheet
    // The clip keeps y from 1000 to 1100, while the next two shapes reach from 900 to 1200. Both
    // are cut at the top and at the bottom.
    r.SetClip(Rect{0, 1000, 1080, 100});
    r.FillRect({0, 900, 300, 300}, {1, 0, 0, 1});
    r.DrawSprite("Textures/Checker", {400, 900, 300, 300}, {1, 1, 1, 0.5f}, std::nullopt);
    r.SetClip(std::nullopt);
    r.EndFrame();
}

TEST_F(SdlRendererTest, WritingStraightIntoTheImageGivesTheSamePixelsAsSdl) {
    // 540 fills the output exactly; 600 leaves bars of (600 - 540) / 2 = 30 pixels, so the direct
    // path must also get the offset right.
    for (int width : {540, 600}) {
        DrawScene(Open({.width = width, .direct = false}));
        auto throughSdl = Pixels();
        DrawScene(Open({.width = width, .direct = true}));
        EXPECT_EQ(Pixels(), throughSdl) << "output width " << width;
    }
}

// At width 600 the canvas starts at x = 30, so pixel (100, 80) is canvas point ((100 - 30) * 2,
// 160) = (140, 160), inside the square. Half white over 0x336699 gives (51 + 255) / 2 = 153 or
// 0x99 for red, and likewise 0xb2 and 0xcc.
TEST_F(SdlRendererTest, AFrameStartsWithTheBackgroundAndLetterboxesInBlack) {
    auto& r = Open({.width = 600});
    r.BeginFrame({0.2f, 0.4f, 0.6f, 1.0f});
    r.FillRect({100, 100, 200, 200}, {1, 1, 1, 0.5f});
    r.EndFrame();
    EXPECT_EQ(Pixel(5, 480), 0xff000000u);    // beside the canvas
    EXPECT_EQ(Pixel(300, 800), 0xff336699u);  // the background
    EXPECT_EQ(Pixel(100, 80), 0xff99b2ccu);   // half white over it

    // A frame whose first fill hides the background shows that fill alone.
    auto& full = Open({});
    // White differs from the blue fill in red and green, so any background left showing at the two
    // opposite corners would fail the checks.
    full.BeginFrame(Color::White());
    full.FillRect({0, 0, 1080, 1920}, {0, 0, 1, 1});
    full.EndFrame();
    EXPECT_EQ(Pixel(0, 0), 0xff0000ffu);
    EXPECT_EQ(Pixel(539, 959), 0xff0000ffu);
}

TEST_F(SdlRendererTest, SvgSpritesAreRasterisedAtTheirSizeOnTheOutput) {
    for (bool direct : {true, false}) {
        auto& r = Open({.direct = direct});
        r.BeginFrame(Color::Black());
        // 200 canvas units are 100 pixels: the checker's cells are 25 pixels, edges sharp.
        ASSERT_TRUE(
            r.DrawSprite("Textures/Checker", {200, 200, 200, 200}, Color::White(), std::nullopt));
        r.EndFrame();
        // ASSERT leaves the test at the first wrong pixel, which avoids up to 10000 failure
        // messages for one misplaced edge.
        for (int y = 100; y < 200; ++y)
            for (int x = 100; x < 200; ++x) {
                // The cell numbers across and down are added, and an odd sum is blue. Pixel (130,
                // 100) is in cell 1 of row 0, sum 1, which matches the blue rectangle at x = 2 in
                // the checker.
                bool blue = ((x - 100) / 25 + (y - 100) / 25) % 2 == 1;
                ASSERT_EQ(Pixel(x, y), blue ? 0xff0000ffu : 0xffff0000u)
                    << x << "," << y << (direct ? " direct" : " through SDL");
            }
        // The pixels just left and right of the sprite must stay black: its edge may not bleed
        // outwards.
        EXPECT_EQ(Pixel(99, 150), 0xff000000u);
        EXPECT_EQ(Pixel(200, 150), 0xff000000u);
    }
}

TEST_F(SdlRendererTest, ATranslucentTintBlendsAnOpaqueSprite) {
    auto& r = Open({});
    r.BeginFrame(Color::Black());
    r.DrawSprite("Textures/Checker", {0, 0, 200, 200}, {1, 1, 1, 0.5f}, std::nullopt);
    r.EndFrame();
    // Pixel (10, 10) lies in the first, red cell. Half of 255 is 127.5, and the tolerance allows
    // for different rounding in the blend.
    Uint32 red = (Pixel(10, 10) >> 16) & 0xff;
    EXPECT_NEAR(static_cast<int>(red), 128, 2);
}

// Sizes 200 and 210 are 100 and 105 pixels on the output. Exact makes the second bitmap at once;
// Adaptive draws the first changed frame from the old bitmap and makes the new one when the size
// repeats. The old bitmap stays cached in both cases, hence 2 at the end.
TEST_F(SdlRendererTest, ASizeThatKeepsChangingIsDrawnFromTheNearestBitmapUntilItSettles) {
    struct Case {
        SpriteSizing sizing;
        std::size_t afterChange;  // bitmaps once the size changed, one frame later
    };
    for (const Case& c : {Case{SpriteSizing::Adaptive, 1}, Case{SpriteSizing::Exact, 2}}) {
        auto& r = Open({.sizing = c.sizing});
        auto frame = [&](float size) {
            r.BeginFrame(Color::Black());
            r.DrawSprite("Textures/Checker", {0, 0, size, size}, Color::White(), std::nullopt);
            r.EndFrame();
        };
        frame(200);
        EXPECT_EQ(r.CachedTextures(), 1u);
        frame(210);
        EXPECT_EQ(r.CachedTextures(), c.afterChange);
        frame(210);
        EXPECT_EQ(r.CachedTextures(), 2u);
    }
}

// The first sprite ends at x = -300 and the second has zero alpha. Both count as drawn although
// nothing shows; false is kept for an image that cannot be found.
TEST_F(SdlRendererTest, SpritesOffTheOutputOrMissingAreNotRasterised) {
    auto& r = Open({});
    r.BeginFrame(Color::Black());
    EXPECT_TRUE(
        r.DrawSprite("Textures/Checker", {-500, 0, 200, 200}, Color::White(), std::nullopt));
    EXPECT_TRUE(r.DrawSprite("Textures/Checker", {0, 0, 200, 200}, {1, 1, 1, 0}, std::nullopt));
    EXPECT_FALSE(r.DrawSprite("Textures/Nothing", {0, 0, 200, 200}, Color::White(), std::nullopt));
    r.EndFrame();
    EXPECT_EQ(r.CachedTextures(), 0u);
}

// Box has just a viewBox, whose 30.5 becomes 31, and its rectangle of width 30 must not be taken
// instead. Wide has no viewBox, and its width comes in single quotes with a unit.
TEST_F(SdlRendererTest, AnSvgsOwnSizeIsReadFromItsRootElement) {
    std::ofstream(assets_ / "Textures" / "Box.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 30.5 12"><rect width="30" height="12"/></svg>)";
    std::ofstream(assets_ / "Textures" / "Wide.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width='40px' height="10"><rect width="40" height="10"/></svg>)";
    auto& r = Open({});
    EXPECT_EQ(r.SpriteSize("Textures/Checker"), (Vec2{8, 8}));
    EXPECT_EQ(r.SpriteSize("Textures/Box"), (Vec2{31, 12}));
    EXPECT_EQ(r.SpriteSize("Textures/Wide"), (Vec2{40, 10}));
    EXPECT_FALSE(r.SpriteSize("Textures/Nothing"));
    EXPECT_EQ(r.CachedTextures(), 0u);  // nothing rasterised to learn them
}

TEST_F(SdlRendererTest, TextsAreRenderedOnceAndDroppedWhenLongUnused) {
    if (!SdlRenderer::FindFont(false))
        GTEST_SKIP() << "no DejaVu Sans on this machine";
    auto& r = Open({});
    TextStyle style;
    style.color = Color::White();
    // Draws one whole frame with the given texts; a text left out of the list counts as unused for
    // that frame.
    auto frame = [&](std::initializer_list<const char*> texts) {
        r.BeginFrame(Color::Black());
        for (const char* text : texts)
            r.DrawText(text, {0, 0, 1080, 200}, style);
        r.EndFrame();
    };
    frame({"Hello"});
    frame({"Hello"});
    EXPECT_EQ(r.CachedTextures(), 1u);
    style.color = {1, 0, 0, 1};  // a colour is applied when drawing: same bitmap
    frame({"Hello"});
    EXPECT_EQ(r.CachedTextures(), 1u);
    frame({"Hello", "World"});
    EXPECT_EQ(r.CachedTextures(), 2u);
    // "Hello" goes undrawn for 700 frames and is dropped, while "World" is used in each of them
    // and keeps its bitmap.
    for (int i = 0; i < 700; ++i)
        frame({"World"});
    EXPECT_EQ(r.CachedTextures(), 1u);
}

}  // namespace
}  // namespace engine
