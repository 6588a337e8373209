/*
 * Connects the session's ports for board, popups and sound to the interface's own singletons, so
 * that the session needs no knowledge of the ui classes. The adapters look their target up on
 * every call and keep no pointer to it, because the target may be missing or replaced between
 * calls. A call without a target does nothing, or returns false or null where the port has a
 * result. The session gets the adapters through the three factory functions at the end, which pass
 * on ownership.
 */
#include "app/SessionAdapters.h"

#include <utility>

#include "engine/Log.h"
#include "engine/scene/SceneObject.h"
#include "ui/board/BoardView.h"
#include "ui/popups/PopupComponents.h"
#include "ui/popups/PopupManager.h"
#include "ui/sound/SoundController.h"

namespace app {
namespace {

using engine::SceneObject;

// The board view lives on the game scene; between matches there is none and nothing is shown.
class BoardViewAdapter : public session::BoardViewPort {
  public:
    void HighlightTokensValidForSelection(const std::vector<SceneObject*>& tokens,
                                          bool tokenSelected) override {
        // The pattern of the whole adapter: the view is fetched and tested in one step. A call
        // made without a view is lost, not queued, so a board view that appears later has to be
        // given its state again.
        if (auto* v = View())
            v->HighlightTokensValidForSelection(tokens, tokenSelected);
    }
    void UnHighlightTokensValidForSelection() override {
        if (auto* v = View())
            v->UnHighlightTokensValidForSelection();
    }
    void HighlightSelectedToken(SceneObject* token) override {
        if (auto* v = View())
            v->HighlightSelectedToken(token);
    }
    void UnHighlightSelectedTokens(SceneObject* token) override {
        if (auto* v = View())
            v->UnHighlightSelectedTokens(token);
    }
    void HighlightNextPossibleMovesTarget(SceneObject* target, bool multi) override {
        if (auto* v = View())
            v->HighlightNextPossibleMovesTarget(target, multi);
    }
    void HighlightNextPossibleMovesTargetLast(SceneObject* target, bool multi) override {
        if (auto* v = View())
            v->HighlightNextPossibleMovesTargetLast(target, multi);
    }
    void HighlightNextPossibleMovesTargetCapture(SceneObject* target, bool multi) override {
        if (auto* v = View())
            v->HighlightNextPossibleMovesTargetCapture(target, multi);
    }
    void UnHighlightNextPossibleMovesTargets() override {
        if (auto* v = View())
            v->UnHighlightNextPossibleMovesTargets();
    }
    void ShowEmptySelection(SceneObject* target) override {
        if (auto* v = View())
            v->ShowEmptySelection(target);
    }
    void ShowTokenCracking(SceneObject* square) override {
        if (auto* v = View())
            v->ShowTokenCracking(square);
    }
    void ShowTokenDestruction(SceneObject* square) override {
        if (auto* v = View())
            v->ShowTokenDestruction(square);
    }
    void ShowMultiRewardFromTopLeft(SceneObject* square) override {
        if (auto* v = View())
            v->ShowMultiRewardFromTopLeft(square);
    }
    void ShowMultiRewardFromTopRight(SceneObject* square) override {
        if (auto* v = View())
            v->ShowMultiRewardFromTopRight(square);
    }
    void ShowMultiRewardFromBottomLeft(SceneObject* square) override {
        if (auto* v = View())
            v->ShowMultiRewardFromBottomLeft(square);
    }
    void ShowMultiRewardFromBottomRight(SceneObject* square) override {
        if (auto* v = View())
            v->ShowMultiRewardFromBottomRight(square);
    }
    void HighlightTokenAsKing(SceneObject* token, rules::Players owner,
                              settings::ColorSelectionTypes colour) override {
        if (auto* v = View())
            v->HighlightTokenAsKing(token, owner, colour);
    }
    // The count is passed on as it is; the adapter does no counting and keeps no last value.
    void UpdateTokenCounter(rules::Players player, int count,
                            settings::ColorSelectionTypes colour) override {
        if (auto* v = View())
            v->UpdateTokenCounter(player, count, colour);
    }
    void UpdateInfoBubbles(bool mandatoryCapture, rules::Players activePlayer,
                           int emptyMoveCounter) override {
        if (auto* v = View())
            v->UpdateInfoBubbles(mandatoryCapture, activePlayer, emptyMoveCounter);
    }
    // The session gets no sign of whether a transition is shown: without a view this returns at
    // once, and the duration does not pass here.
    void ShowWinningTransition(float duration) override {
        if (auto* v = View())
            v->ShowWinningTransition(duration);
    }
    void ShowDefeatTransition(float duration) override {
        if (auto* v = View())
            v->ShowDefeatTransition(duration);
    }
    void ShowDrawTransition(float duration) override {
        if (auto* v = View())
            v->ShowDrawTransition(duration);
    }

  private:
    // Asked anew on every call. A stored pointer would dangle once the game scene and its view are
    // gone.
    static ui::BoardView* View() { return ui::BoardView::Instance(); }
};

// Unlike the other two adapters this one has state: the subscription to the draw popup's answer,
// which therefore lasts no longer than the adapter.
class PopupAdapter : public session::MatchPopups {
  public:
    // Returns true only when the popup is up and its answer is connected. On false, accept has not
    // been subscribed and will not be called, so the caller must not wait for it.
    bool ShowDrawPopup(int emptyMoveCounter, std::function<void()> accept) override {
        ui::PopupManager* popups = ui::PopupManager::Instance();
        SceneObject* panel = popups ? popups->ShowDrawPopup(emptyMoveCounter) : nullptr;
        // Each step passes a null on to the next, so the one test below covers a missing manager,
        // a missing panel and a panel without the controller component.
        auto* controller = panel ? panel->GetComponent<ui::MenuControllerDraw>() : nullptr;
        if (!controller)
            return false;
        // The member keeps the subscription alive after this method returns. Showing the popup
        // again replaces it, so only the latest accept is held.
        drawAccepted_ = controller->actionForceDraw.Subscribe(std::move(accept));
        return true;
    }
    // Null means that no warning is on screen; the panel is otherwise returned as the manager gave
    // it, for the caller to work with.
    SceneObject* ShowLeaveWarning() override {
        ui::PopupManager* popups = ui::PopupManager::Instance();
        return popups ? popups->ShowLeaveWarning() : nullptr;
    }
    bool ShowPopup(const std::string& name) override {
        ui::PopupManager* popups = ui::PopupManager::Instance();
        // False covers both a missing manager and a popup the manager did not show; the caller
        // can't tell them apart.
        return popups && popups->ShowPopup(name);
    }
    void SetMatchmakingEvent(const std::string& event) override {
        if (ui::PopupManager* popups = ui::PopupManager::Instance())
            popups->SetMatchmakingEvent(event);
    }
    void HideMatchmaking() override {
        if (ui::PopupManager* popups = ui::PopupManager::Instance())
            popups->HideMatchmaking();
    }
    // Fills the opponent into the matchmaking popup that the manager already has; it does not open
    // one. The popup should thus be requested before the opponent is announced.
    void InitEnemy(const std::string& playFabId, const std::string& name) override {
        ui::PopupManager* popups = ui::PopupManager::Instance();
        SceneObject* popup = popups ? popups->GetMatchmaking() : nullptr;
        // Searches the children too, whereas the draw popup's controller is looked for on the
        // panel object itself.
        auto* controller = popup ? popup->GetComponentInChildren<ui::MatchmakingPopup>() : nullptr;
        if (!controller) {
            // Logged, unlike the other silent misses here, since the opponent's data is dropped
            // and not delivered later.
            engine::Log::Warning("[Session] No matchmaking popup for the opponent " + playFabId);
            return;
        }
        controller->InitEnemy(playFabId, name);
    }

  private:
    engine::Subscription drawAccepted_;
};

// Reads and changes the sound setting and plays the session's clips through the sound controller.
class SoundAdapter : public session::SoundService {
  public:
    // The setting is read through a static function, so it has an answer even while no controller
    // exists. Changing it, by contrast, needs the instance.
    bool SoundEffectsOn() const override { return ui::SoundController::GetSoundSetting(); }
    void SetSoundEffects(bool on) override {
        // Without a controller the change is dropped, and the getter above goes on giving the
        // earlier setting.
        if (auto* sound = ui::SoundController::Instance())
            sound->SetSfxSetting(on);
    }
    void PlayButtonSound() override {
        if (auto* sound = ui::SoundController::Instance())
            sound->PlaySFXButtonPress();
    }
    void Play(session::SessionSound clip) override {
        auto* sound = ui::SoundController::Instance();
        if (!sound)
            return;
        using S = session::SessionSound;
        // Maps the session's clip names to the controller's methods. There is no default branch,
        // so a new SessionSound value stays silent until it gets a case here, and compilers that
        // check enum switches can point it out.
        switch (clip) {
            case S::Select:
                sound->PlaySFXSelect();
                break;
            case S::Move:
                sound->PlaySFXMove();
                break;
            case S::Capture:
                sound->PlaySFXCapture();
                break;
            case S::Empty:
                sound->PlaySFXEmpty();
                break;
            case S::GameStart:
                sound->PlaySFXGameStart();
                break;
            case S::GameEndWin:
                sound->PlaySFXGameEndWin();
                break;
            case S::GameEndLose:
                sound->PlaySFXGameEndLose();
                break;
            case S::GameEndDraw:
                sound->PlaySFXGameEndDraw();
                break;
        }
    }
};

}  // namespace

// The adapter classes are local to this source, so these functions are the only way to create
// them, and callers depend on the port types alone. The ui singletons need not exist yet at this
// point, as they are looked up only on use.
std::unique_ptr<session::BoardViewPort> MakeBoardViewPort() {
    return std::make_unique<BoardViewAdapter>();
}

std::unique_ptr<session::MatchPopups> MakeMatchPopups() {
    return std::make_unique<PopupAdapter>();
}

std::unique_ptr<session::SoundService> MakeSoundService() {
    return std::make_unique<SoundAdapter>();
}

}  // namespace app
