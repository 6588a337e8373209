#pragma once

#include <string>

namespace engine {

// Sound output: one-shot clips ("Sounds/...") and a global volume. The back end supplies it;
// without one nothing plays.
class Audio {
  public:
    virtual ~Audio() = default;
    virtual void PlayOneShot(const std::string& clip) { (void)clip; }
    virtual void SetVolume(float volume) { volume_ = volume; }
    virtual void SetMuted(bool muted) { muted_ = muted; }
    float Volume() const { return volume_; }
    bool Muted() const { return muted_; }

  protected:
    float volume_ = 1.0f;
    bool muted_ = false;
};

}  // namespace engine
