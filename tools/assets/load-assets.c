/* Loads every picture named on the command line through SDL_image, the way the game does, and
 * optionally writes what it decoded as PNG into a folder (for looking at the art).
 * Usage: load-assets [-o OUTDIR] FILE...   Exit status 1 when any file fails to load. */
#include <SDL.h>
#include <SDL_image.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    const char* outDir = NULL;
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "-o") == 0) {
        outDir = argv[2];
        first = 3;
    }
    if (IMG_Init(IMG_INIT_PNG) == 0) {
        fprintf(stderr, "IMG_Init: %s\n", IMG_GetError());
        return 1;
    }
    int failures = 0;
    for (int i = first; i < argc; ++i) {
        SDL_Surface* s = IMG_Load(argv[i]);
        if (s == NULL || s->w <= 0 || s->h <= 0) {
            printf("FAIL %s: %s\n", argv[i], IMG_GetError());
            ++failures;
            if (s != NULL) SDL_FreeSurface(s);
            continue;
        }
        printf("ok   %s %dx%d\n", argv[i], s->w, s->h);
        if (outDir != NULL) {
            const char* base = strrchr(argv[i], '/');
            base = base ? base + 1 : argv[i];
            char path[4096];
            snprintf(path, sizeof path, "%s/%s.png", outDir, base);
            if (IMG_SavePNG(s, path) != 0) {
                printf("FAIL %s: cannot write %s: %s\n", argv[i], path, IMG_GetError());
                ++failures;
            }
        }
        SDL_FreeSurface(s);
    }
    IMG_Quit();
    return failures == 0 ? 0 : 1;
}
