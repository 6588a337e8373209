#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/scene/Component.h"
#include "session/ScreenViews.h"

namespace ui {

// The frame of the game screen: both players' cards (avatar, name, colour, captures, turn
// timer ring), the home (or, online, surrender) and restart buttons and the sound toggle.
// It shows what the match session hands it and raises the game screen's actions.
class MenuControllerGame : public engine::Component, public session::GameScreenView {
  public:
    static constexpr const char* MultiplayerHomeLabel_Key = "btn_mp_surrender";
    static constexpr float kAdvertWaitSeconds = 3.0f;

    // Which player a token object belongs to; the board's token component answers it.
    static inline std::function<rules::Players(const engine::SceneObject&)> TokenOwner;

    void Start() override;
    void OnDestroy() override;

    // GameScreenView
    void SetMultiplayer() override;
    void ShowCoordinates(bool localIsWhite) override;
    void SetNamePlayer1(const std::string& name) override;
    void SetNamePlayer2(const std::string& name) override;
    void SetAvatarPlayer1(const std::string& avatarSelection) override;
    void SetAvatarPlayer2(const std::string& avatarSelection) override;
    void SetCaptures(int capturesPlayer1, int capturesPlayer2) override;
    void SetSoundSetting() override;
    void SwitchColorSelectionToBlack() override;
    void SwitchColorSelectionToWhite() override;
    void SetTimerProgress(rules::Players side, float fractionLeft) override;
    void ShowTimerOf(rules::Players side) override;

    // The ring frame (0 to 12 twelfths) for a fraction of the turn left.
    static int TimerFrame(float fractionLeft);

    float timer = -1.0f;  // seconds waited for an advert, -1 when none is awaited

  private:
    void OnRestart();
    void ShowColors(settings::ColorSelectionTypes own);

    std::vector<engine::Subscription> subscriptions_;
};

}  // namespace ui
