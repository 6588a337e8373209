/*
 * Plays the sound effects and keeps the on/off setting the same in three places: the member, the
 * toolkit's audio and the preference store. SetSoundSettingTo is the one path that changes the
 * audio, both at start and on a later switch. SoundTriggerManager turns clicks and appearing
 * objects into calls on the controller, and stays silent while there is none.
 */
#include "ui/sound/SoundController.h"

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/Runtime.h"
#include "engine/scene/JsonValues.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Button.h"

namespace ui {

void SoundController::Configure(const nlohmann::json& s) {
    // Holds a reference to the member, so the loop below writes straight into the controller. A
    // new clip needs an entry in that list to be settable from the scene.
    struct Clip {
        const char* name;
        std::string& clip;
    };
    for (const Clip& c :
         {Clip{"sfxButtonPress", sfxButtonPress}, Clip{"sfxCapture", sfxCapture},
          Clip{"sfxEmpty", sfxEmpty}, Clip{"sfxGameEndDraw", sfxGameEndDraw},
          Clip{"sfxGameEndLose", sfxGameEndLose}, Clip{"sfxGameEndWin", sfxGameEndWin},
          Clip{"sfxGameStart", sfxGameStart}, Clip{"sfxMandatory", sfxMandatory},
          Clip{"sfxMove", sfxMove}, Clip{"sfxOverlaySlide", sfxOverlaySlide},
          Clip{"sfxPromotionFriendly", sfxPromotionFriendly},
          Clip{"sfxPromotionOpponent", sfxPromotionOpponent}, Clip{"sfxSelect", sfxSelect}})
        engine::ReadValue(s, c.name, c.clip);
    // Awake uses this name to read the store, so a name from the scene counts only if it is set
    // before then.
    engine::ReadValue(s, "sfxSettingName", sfxSettingName);
}

void SoundController::Awake() {
    // A second controller must not touch the stored setting or the audio.
    if (IsDuplicate())
        return;
    auto& prefs = engine::PreferenceStore::Get();
    // The default -1 marks a setting that was never stored, which keeps it apart from a stored 0,
    // meaning off.
    const int stored = prefs.GetInt(sfxSettingName, -1);
    if (stored == -1) {
        sfxSetting = 1;
        prefs.SetInt(sfxSettingName, 1);
        prefs.Save();
    } else {
        sfxSetting = stored;
    }
    SetSoundSettingTo(sfxSetting);
}

void SoundController::SetSfxSetting(bool on) {
    SetSoundSettingTo(on ? 1 : 0);
    engine::Log::Info("[Sound Controller] Setting set to " +
                      std::to_string(engine::PreferenceStore::Get().GetInt(sfxSettingName)));
}

void SoundController::SetSoundSettingTo(int value) {
    sfxSetting = value;
    engine::Audio& audio = engine::Runtime::Current().GetAudio();
    // Only the value 1 gives sound; any other value mutes the audio and sets the volume to 0.
    audio.SetMuted(value != 1);
    audio.SetVolume(value == 1 ? 1.0f : 0.0f);
    auto& prefs = engine::PreferenceStore::Get();
    prefs.SetInt(sfxSettingName, value);
    prefs.Save();
}

bool SoundController::GetSoundSetting() {
    return engine::PreferenceStore::Get().GetInt(SFX_SETTING_KEY, 0) != 0;
}

void SoundController::PlayOneShotWithSettings(const std::string& clip) {
    if (sfxSetting != 0)
        engine::Runtime::Current().GetAudio().PlayOneShot(clip);
}

void SoundTriggerManager::Configure(const nlohmann::json& s) {
    engine::ReadValue(s, "onClick", onClick_);
    engine::ReadValue(s, "onEnable", onEnable_);
}

void SoundTriggerManager::Awake() {
    if (!onClick_)
        return;
    // The subscription is kept in a member because the handler captures this.
    if (auto* button = Object().GetComponent<engine::Button>())
        clicked_ = button->onClick.Subscribe([this] { PlayButtonPress(); });
}

void SoundTriggerManager::OnEnable() {
    // Only notes that the sound is due. If the object is hidden again before its next Update,
    // OnDisable clears the flag and nothing is heard.
    overlayDue_ = onEnable_;
}

void SoundTriggerManager::OnDisable() {
    overlayDue_ = false;
}

void SoundTriggerManager::Update(float) {
    if (!overlayDue_)
        return;
    // Cleared before playing, so each appearance gives one sound and not one per frame.
    overlayDue_ = false;
    PlayOverlaySlide();
}

void SoundTriggerManager::PlayButtonPress() {
    if (SoundController* sound = SoundController::Instance())
        sound->PlaySFXButtonPress();
}

void SoundTriggerManager::PlayOverlaySlide() {
    if (SoundController* sound = SoundController::Instance())
        sound->PlaySFXOverlaySlide();
}

}  // namespace ui
