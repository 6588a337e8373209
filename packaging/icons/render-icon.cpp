// Renders the scalable icon at one size, through SDL_image's SVG reader (the game's own).
// Usage: render-icon SVG SIZE PNG
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: render-icon SVG SIZE PNG\n", stderr);
        return 2;
    }
    const int size = std::atoi(argv[2]);
    SDL_RWops* in = SDL_RWFromFile(argv[1], "rb");
    SDL_Surface* picture = in ? IMG_LoadSizedSVG_RW(in, size, size) : nullptr;
    if (in)
        SDL_RWclose(in);
    if (!picture || picture->w != size || picture->h != size ||
        IMG_SavePNG(picture, argv[3]) != 0) {
        std::fprintf(stderr, "render-icon: %s at %d: %s\n", argv[1], size, SDL_GetError());
        return 1;
    }
    SDL_FreeSurface(picture);
    return 0;
}
