#pragma once

#include <SDL_mixer.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/Audio.h"

namespace engine {

// SDL_mixer output: clips "Sounds/..." (WAV, OGG, MP3) loaded on first use and played one-shot
// on a free channel. Silent (logged once) when no audio device opens.
class SdlAudio final : public Audio {
  public:
    static std::unique_ptr<SdlAudio> Open();
    ~SdlAudio() override;

    void PlayOneShot(const std::string& clip) override;
    void SetVolume(float volume) override;
    void SetMuted(bool muted) override;

  private:
    SdlAudio() = default;
    void Apply();
    std::map<std::string, Mix_Chunk*> clips_;
    std::set<std::string> missing_;
};

}  // namespace engine
