#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>

namespace engine::test {

// Distinct colours in a sample of a picture's pixels (a blank picture has one); 0 when it
// cannot be read. The picture's size goes to width and height when it is read.
inline std::size_t DistinctColours(const std::filesystem::path& png, int& width, int& height) {
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded)
        return 0;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    width = s->w;
    height = s->h;
    std::set<Uint32> colours;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; y += 4)
        for (int x = 0; x < s->w; x += 4)
            colours.insert(static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x]);
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return colours.size();
}

// The colour (0xAARRGGBB) of the pixel at x, y; none when the picture cannot be read or the
// point lies outside it.
inline std::optional<Uint32> PixelAt(const std::filesystem::path& png, int x, int y) {
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded)
        return std::nullopt;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    std::optional<Uint32> colour;
    if (x >= 0 && y >= 0 && x < s->w && y < s->h) {
        SDL_LockSurface(s);
        colour = static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
        SDL_UnlockSurface(s);
    }
    SDL_FreeSurface(s);
    return colour;
}

}  // namespace engine::test
