#pragma once

#include <optional>
#include <string>

#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/scene/Ref.h"
#include "session/SessionTypes.h"
#include "ui/popups/PopupComponents.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace ui {

// The "MatchInfo" popup while an opponent is searched for or a friend's answer is awaited: the
// search clock counting up or the invitation clock counting down, the cancel button, and the
// opponent's card once known. It closes itself when the game starts. Settings name the
// children by path.
class MatchmakingPopupController : public MatchmakingPopup {
  public:
    void Configure(const nlohmann::json& settings) override;
    void OnDestroy() override;

    // A quick match without an id, else a friend invitation towards that player.
    void Init(const std::optional<std::string>& friendId) override;
    void InitEnemy(const std::string& enemyPlayFabId, const std::string& enemyDisplayName) override;
    void CancelMatchmaking();
    void CancelInvite();
    void GameStarts();

    engine::Button* Cancel() const;
    engine::Text* TimeText() const;
    engine::Text* WaitTimeText() const;

    std::string EnemyPlayFabId;
    // The running clock; a new Init replaces it.
    engine::RoutineHandle Timer;

  private:
    static engine::Routine SearchTimer(engine::Ref<MatchmakingPopupController> self,
                                       engine::Ref<engine::Text> target, int defaultValue);
    void OnMatchmakingStateChanged(session::MatchmakingStates state);
    void OnInviteCanceled(bool success);
    void BindCancel(void (MatchmakingPopupController::*action)());
    void DisableCancel();
    void Close();

    std::string cancel_ = "Container_PopUpPanel/Container_Buttons/Button_Cancel";
    std::string timeText_ = "Container_PopUpPanel/Container_TimeText/TimeText";
    std::string waitTimeText_ = "Container_PopUpPanel/Container_WaitTimeText/WaitTimeText";
    std::string enemy_ = "Container_PopUpPanel/Enemy";

    bool inviteCancelRequested_ = false;
    engine::Subscription cancelClicked_, gameStart_, stateChanged_, inviteCanceled_;
};

}  // namespace ui
