/*
 * Plays sound clips through SDL_mixer and caches what it loads. A clip is resolved on first use,
 * and a failure is remembered in missing_, so it is neither retried nor logged again. Volume and
 * muting both go through Apply, which sets all channels at once.
 */
#include "engine/sdl/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Resources.h"

namespace engine {

std::unique_ptr<SdlAudio> SdlAudio::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
        Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Log::Warning(std::string("Audio unavailable, playing silently: ") + Mix_GetError());
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    Mix_AllocateChannels(16);
    return std::unique_ptr<SdlAudio>(new SdlAudio());
}

SdlAudio::~SdlAudio() {
    // Playback stops before the chunks are freed, since playing channels read from them.
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : clips_)
        Mix_FreeChunk(chunk);
    Mix_CloseAudio();
}

void SdlAudio::PlayOneShot(const std::string& clip) {
    if (muted_ || missing_.count(clip))
        return;
    Mix_Chunk* chunk = nullptr;
    if (auto it = clips_.find(clip); it != clips_.end()) {
        chunk = it->second;
    } else {
        auto file = Resources::Get().Resolve(clip, {".wav", ".ogg", ".mp3"});
        chunk = file ? Mix_LoadWAV(file->c_str()) : nullptr;
        if (!chunk) {
            if (file)
                Log::Warning("Unreadable sound " + clip + ": " + Mix_GetError());
            missing_.insert(clip);
            return;
        }
        clips_[clip] = chunk;
    }
    // Takes the first free channel; with all 16 busy the sound is dropped.
    Mix_PlayChannel(-1, chunk, 0);
}

void SdlAudio::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    Apply();
}

void SdlAudio::SetMuted(bool muted) {
    muted_ = muted;
    Apply();
}

void SdlAudio::Apply() {
    // Muting leaves volume_ alone, so unmuting restores it: 0.5 gives 64 of 128.
    Mix_Volume(-1, muted_ ? 0 : static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
}

}  // namespace engine
