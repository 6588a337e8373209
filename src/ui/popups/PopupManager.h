#pragma once

#include <optional>
#include <string>

#include "engine/Event.h"
#include "engine/SceneSingleton.h"
#include "engine/scene/Ref.h"
#include "ui/popups/LocaKeys.h"

namespace engine {
class SceneObject;
}

namespace ui {

class MenuControllerTemplatePopup;

// A friend event notice: the localization key of its text (after the player's name) and its
// icon sprite.
struct FriendNotification {
    std::string MessageKey;
    std::string Icon;
};

// The friend a match invitation waits for, shown as the opponent in the matchmaking popup.
struct MatchmakingFriend {
    std::string PlayFabId;
    std::string DisplayName;
};

// The one place that opens dialogs: named popups of the popup toolkit, shown at once or
// queued, and two panels created on the main canvas (the message and the draw offer). A null
// popup means the toolkit has no such popup; the reason is logged and callers carry on.
// Main thread only.
class PopupManager : public engine::Singleton<PopupManager> {
  public:
    static constexpr const char* TEMPLATE_ONE = "Template";
    static constexpr const char* TEMPLATE_TWO = "Template2";
    static constexpr const char* MATCH_INFO = "MatchInfo";
    static constexpr const char* FRIEND_NOTIFICATION = "FriendNotification";
    static constexpr const char* LEAVE_WARNING = "LeaveWarning";
    static constexpr const char* RESTART_WARNING = "RestartWarning";
    static constexpr const char* WARNING_CONFIRM_BUTTON =
        "Container_PopUpPanel/Container_Buttons/Button_Confirm";
    static constexpr const char* FIRST_POPUP = "FirstPopup";
    static constexpr const char* MESSAGE_PANEL = "Prefabs/Panel_PopUp_Message";
    static constexpr const char* DRAW_PANEL = "Prefabs/Panel_PopUp_Draw";
    static constexpr const char* DEFAULT_MESSAGE_TITLE_KEY = "popup_message_title";

    // The yes / no button of the last generic popup.
    engine::Event<> PopupConfirm;
    engine::Event<> PopupCancel;

    // One-button popup, shown at once; its button raises PopupConfirm.
    engine::SceneObject* GeneratePopupKeys(const LocaKeys::PopupKeys& keys,
                                           const std::string& popupName = TEMPLATE_ONE);
    engine::SceneObject* GeneratePopupKeys(const std::string& titleKey,
                                           const std::string& messageKey,
                                           const std::string& buttonKey,
                                           const std::string& popupName = TEMPLATE_ONE);
    engine::SceneObject* GeneratePopup(const std::string& title, const std::string& message,
                                       const std::string& button,
                                       const std::string& popupName = TEMPLATE_ONE);

    // Two-button popup, queued when marked for the queue; yes raises PopupConfirm, no
    // PopupCancel.
    engine::SceneObject* GeneratePopupTwo(const LocaKeys::PopupTwoKeys& keys,
                                          const std::string& popupName = TEMPLATE_TWO);
    engine::SceneObject* GeneratePopupTwoKeys(const std::string& titleKey,
                                              const std::string& messageKey,
                                              const std::string& yesKey, const std::string& noKey,
                                              const std::string& popupName = TEMPLATE_TWO);
    engine::SceneObject* GeneratePopupTwo(const std::string& title, const std::string& message,
                                          const std::string& yes, const std::string& no,
                                          const std::string& popupName = TEMPLATE_TWO);

    // The next two-button popup closes (and forgets its handlers) when the chosen buttons
    // are clicked.
    void EnableAutoClose(bool yes, bool no);

    // The named popup, created and not shown: the caller fills and shows it.
    engine::SceneObject* GenerateSimplePopup(const std::string& popupName);
    // The named popup, shown through the queue when it is marked for it, at once otherwise
    // ("NoConnection", "PlayerTimeout", "OpponentTimeout", "OpponentLeft", ...).
    engine::SceneObject* ShowPopup(const std::string& popupName);
    engine::SceneObject* GetLast() const { return LastPopup.Get(); }

    // Opens "MatchInfo" when it is not open (for a friend's invitation when one is given),
    // then sends the interface event that switches its state.
    void SetMatchmakingEvent(const std::string& event,
                             const std::optional<MatchmakingFriend>& opponent = std::nullopt);
    void HideMatchmaking();
    engine::SceneObject* GetMatchmaking() const { return Matchmaking.Get(); }

    // The message panel on the main canvas; without a title it shows the default one.
    engine::SceneObject* ShowPopUpMessage(const std::string& text,
                                          const std::optional<std::string>& title = std::nullopt);
    // "LeaveWarning", shown; its confirm button is
    // "Container_PopUpPanel/Container_Buttons/Button_Confirm".
    engine::SceneObject* ShowLeaveWarning();
    // "RestartWarning" (asked before a match with moves in it starts again), shown; its
    // confirm button has the same path.
    engine::SceneObject* ShowRestartWarning();
    void ShowPopUpPlayerName();
    // The draw offer on the main canvas, telling how many moves are left before the draw;
    // its MenuControllerDraw raises actionForceDraw on acceptance.
    engine::SceneObject* ShowDrawPopup(int currentEmptyMoves);
    // A queued friend notice: the player's name and the notice's text and icon.
    engine::SceneObject* GenerateFriendListPopup(const FriendNotification& config,
                                                 const std::string& playerName);

    engine::Ref<engine::SceneObject> LastPopup;
    bool AutoClose = false;
    bool YesClose = false;
    bool NoClose = false;
    engine::Ref<engine::SceneObject> Matchmaking;

  private:
    engine::SceneObject* ShowWarning(const char* name);
    MenuControllerTemplatePopup* CreateGeneric(const std::string& popupName);
    void CleanUp();
    engine::SceneObject* CreateOnCanvas(const char* prefab);
};

}  // namespace ui
