#pragma once

#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "session/ScreenViews.h"

namespace engine {
class Toggle;
}

namespace ui {

class MenuControllerCarousel;
class MenuControllerCarouselTile;

// The main menu: the carousel of the four tiles (the computer and online, Brazilian and
// English rules), the difficulty choice and the play button for the centred tile, the continue
// button of a saved game on the tile of its rule set, the settings panel (colour, sound,
// animations), the rules and about screens and the online indicator. It never starts a game
// itself: it raises the menu's actions, which the match controller follows.
class MenuControllerMain : public engine::Component, public session::MainMenuView {
  public:
    static constexpr const char* BADGE_POPUP_KEY = "BADGE_POPUP";

    void Start() override;
    void Update(float dt) override;
    void OnDestroy() override;

    // MainMenuView
    void HideContinueButton(bool active) override;

    void CheckName();
    void OnShowView();
    void SetSoundSetting();
    void SetAnimationSetting();
    void SetCoordinatesSetting();
    void CheckMultiplayerValidation();
    void EnableMultiplayer(bool success);
    void DisableMultiplayer();
    void SetMpButtonsInteractivity(bool interactable);
    // A new game against the computer at the difficulty (1 to 3).
    void OnActionNewGame(int difficulty);
    // The play button: the centred tile's game.
    void OnPlay();
    void OnContinue();
    void OpenRules();
    void OpenAbout();
    void OpenLeaderboard();
    void ShowSettings(bool shown);

    bool NamePopupShown = false;

  private:
    MenuControllerCarouselTile* CurrentTile() const;
    void ConnectSettings();
    void ConnectOnline();
    void ConnectStanding();
    void ShowStanding();
    void ShowUpdateNotice();
    // The suggested-button highlight on the play button's online or computer part, as the
    // version gate decides.
    void PlaceButtonHighlight();
    void ShowOnlineState(bool online);
    void RefreshForTile();
    void CheckBadgeNotice();
    void OpenOverlay(const std::string& scene);

    engine::Ref<MenuControllerCarousel> carousel_;
    engine::Ref<engine::Toggle> toggleBlack_, toggleWhite_, toggleAudio_, toggleAnimation_;
    std::vector<engine::Ref<engine::Toggle>> difficulty_;
    const MenuControllerCarouselTile* shownTile_ = nullptr;
    bool savedGame_ = false;
    bool multiplayerEnabled_ = false;
    // The version gate's last verdict lets this app version online.
    bool versionAllowed_ = false;
    engine::Ref<engine::SceneObject> updateNotice_;
    std::vector<engine::Subscription> subscriptions_;
};

}  // namespace ui
