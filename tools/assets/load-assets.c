/* Loads every asset named on the command line the way the game does: pictures through SDL_image,
 * sound clips through SDL's WAV reader, which must find 16-bit PCM, 44.1 kHz, mono, under 0.6 s.
 * With -o DIR the decoded pictures are also written there as PNG, for looking at the art.
 * Usage: load-assets [-o DIR] FILE...   Exit status 1 when any file fails. */
#include <SDL.h>
#include <SDL_image.h>
#include <stdio.h>
#include <string.h>

static int endsWith(const char* s, const char* suffix) {
    size_t n = strlen(s), m = strlen(suffix);
    return n >= m && SDL_strcasecmp(s + n - m, suffix) == 0;
}

static int checkWav(const char* file) {
    SDL_AudioSpec audio;
    Uint8* data = NULL;
    Uint32 length = 0;
    if (SDL_LoadWAV(file, &audio, &data, &length) == NULL) {
        printf("FAIL %s: %s\n", file, SDL_GetError());
        return 0;
    }
    double seconds =
        (double)length / ((SDL_AUDIO_BITSIZE(audio.format) / 8.0) * audio.channels * audio.freq);
    int ok = audio.format == AUDIO_S16LSB && audio.channels == 1 && audio.freq == 44100 &&
             length > 0 && seconds < 0.6;
    printf("%s %s %d Hz %d ch format 0x%x %.3f s\n", ok ? "ok  " : "FAIL", file, audio.freq,
           audio.channels, audio.format, seconds);
    SDL_FreeWAV(data);
    return ok;
}

static int checkPicture(const char* file, const char* outDir) {
    SDL_Surface* s = IMG_Load(file);
    if (s == NULL || s->w <= 0 || s->h <= 0) {
        printf("FAIL %s: %s\n", file, IMG_GetError());
        if (s != NULL)
            SDL_FreeSurface(s);
        return 0;
    }
    printf("ok   %s %dx%d\n", file, s->w, s->h);
    int ok = 1;
    if (outDir != NULL) {
        const char* base = strrchr(file, '/');
        base = base ? base + 1 : file;
        char path[4096];
        snprintf(path, sizeof path, "%s/%s.png", outDir, base);
        if (IMG_SavePNG(s, path) != 0) {
            printf("FAIL %s: cannot write %s: %s\n", file, path, IMG_GetError());
            ok = 0;
        }
    }
    SDL_FreeSurface(s);
    return ok;
}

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
        int ok = endsWith(argv[i], ".wav") ? checkWav(argv[i]) : checkPicture(argv[i], outDir);
        failures += !ok;
    }
    IMG_Quit();
    return failures == 0 ? 0 : 1;
}
