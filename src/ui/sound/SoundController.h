#pragma once

#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/SceneSingleton.h"

namespace ui {

// The game's short sound effects and the one on/off setting. Clips play once through the
// toolkit's audio while sound is on; turning sound off also mutes everything else the toolkit
// plays (button clicks) and sets the global volume to 0. The setting persists in the
// preference store. Main thread only.
class SoundController : public engine::Singleton<SoundController> {
  public:
    static constexpr const char* SFX_SETTING_KEY = "sfxSetting";

    void Configure(const nlohmann::json& settings) override;
    // When the object is made: the first run writes 1 (on), later runs apply the stored value.
    void Awake() override;

    void SetSfxSetting(bool on);
    void SetSoundSettingTo(int value);
    // True when the stored value is not 0; absent (before the first start) counts as 0.
    static bool GetSoundSetting();

    void PlayOneShotWithSettings(const std::string& clip);

    void PlaySFXButtonPress() { PlayOneShotWithSettings(sfxButtonPress); }
    void PlaySFXMove() { PlayOneShotWithSettings(sfxMove); }
    void PlaySFXSelect() { PlayOneShotWithSettings(sfxSelect); }
    void PlaySFXCapture() { PlayOneShotWithSettings(sfxCapture); }
    void PlaySFXEmpty() { PlayOneShotWithSettings(sfxEmpty); }
    void PlaySFXGameEndWin() { PlayOneShotWithSettings(sfxGameEndWin); }
    void PlaySFXGameEndLose() { PlayOneShotWithSettings(sfxGameEndLose); }
    void PlaySFXGameEndDraw() { PlayOneShotWithSettings(sfxGameEndDraw); }
    void PlaySFXGameStart() { PlayOneShotWithSettings(sfxGameStart); }
    void PlaySFXMandatory() { PlayOneShotWithSettings(sfxMandatory); }
    void PlaySFXPromotionFriendly() { PlayOneShotWithSettings(sfxPromotionFriendly); }
    void PlaySFXPromotionOpponent() { PlayOneShotWithSettings(sfxPromotionOpponent); }
    void PlaySFXOverlaySlide() { PlayOneShotWithSettings(sfxOverlaySlide); }

    // Listeners of events that carry a token, a difficulty or a colour: the argument is not
    // used.
    template <typename Arg>
    void PlaySFXSelect(const Arg&) {
        PlaySFXSelect();
    }
    template <typename Arg>
    void PlaySFXMove(const Arg&) {
        PlaySFXMove();
    }
    template <typename Arg>
    void PlaySFXCapture(const Arg&) {
        PlaySFXCapture();
    }
    template <typename Arg>
    void PlaySFXButtonPress(const Arg&) {
        PlaySFXButtonPress();
    }

    // Plays a sound whenever `event` is raised, whatever it carries, for as long as this
    // controller lives: GameMode's events are wired with
    // PlayOn(GameMode::selectToken, &SoundController::PlaySFXSelect).
    template <typename... Args>
    void PlayOn(engine::Event<Args...>& event, void (SoundController::*play)()) {
        subscriptions_.push_back(event.Subscribe([self = Handle<SoundController>(), play](Args...) {
            if (SoundController* s = self.Get())
                (s->*play)();
        }));
    }

    // The clips ("Sounds/..."), settable from the scene file.
    std::string sfxButtonPress = "Sounds/SFX_ButtonPress";
    std::string sfxCapture = "Sounds/SFX_Capture";
    std::string sfxEmpty = "Sounds/SFX_Empty";
    std::string sfxGameEndDraw = "Sounds/SFX_GameEndDraw";
    std::string sfxGameEndLose = "Sounds/SFX_GameEndLose";
    std::string sfxGameEndWin = "Sounds/SFX_GameEndWin";
    std::string sfxGameStart = "Sounds/SFX_GameStart";
    std::string sfxMandatory = "Sounds/SFX_Mandatory";
    std::string sfxMove = "Sounds/SFX_Move";
    std::string sfxOverlaySlide = "Sounds/SFX_OverlaySlide";
    std::string sfxPromotionFriendly = "Sounds/SFX_PromotionFriendly";
    std::string sfxPromotionOpponent = "Sounds/SFX_PromotionOpponent";
    std::string sfxSelect = "Sounds/SFX_Select";

    int sfxSetting = 1;
    std::string sfxSettingName = SFX_SETTING_KEY;

  private:
    std::vector<engine::Subscription> subscriptions_;
};

// Lets interface objects play the button and overlay sounds. With "onClick" it plays the
// button sound when the object's button is clicked; with "onEnable" the overlay sound whenever
// the object appears (a popup opening).
class SoundTriggerManager : public engine::Component {
  public:
    void Configure(const nlohmann::json& settings) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update(float dt) override;

    void PlayButtonPress();
    void PlayOverlaySlide();

  private:
    bool onClick_ = false;
    bool onEnable_ = false;
    // Popups are made active and hidden again in one step before they show: the overlay sound
    // waits for the first frame the object is really on screen.
    bool overlayDue_ = false;
    engine::Subscription clicked_;
};

}  // namespace ui
