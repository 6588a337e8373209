/*
 * Runs the popup shown while a match is being found. Init chooses between a quick match and a
 * friend invitation, which decides the clock and what the cancel button does. InitEnemy fills the
 * opponent's card and begins to follow the game start and the matchmaking state. Both ways of
 * cancelling switch the button off first, and BindCancel arms it again when the search restarts or
 * an invitation could not be withdrawn. The subscriptions are members, so assigning or resetting
 * them ends the earlier handler.
 */
#include "ui/popups/MatchmakingPopupController.h"

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Popups.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "progression/TimeHelper.h"
#include "session/GameMode.h"
#include "session/SessionServices.h"
#include "ui/popups/PopupManager.h"
#include "ui/screens/ProfileLoaders.h"
#include "ui/screens/ScreenParts.h"

namespace ui {
namespace {

constexpr const char* kBadgeBackdrop = "Textures/BDG_Backdrop_T0";
constexpr const char* kBadgeBorder = "Textures/BDG_Border_T0";
constexpr const char* kBadgePin = "Textures/BDG_Pin_Default";

template <typename T>
T* At(engine::SceneObject& root, const std::string& path) {
    // Null stands for a missing child as well as for a child without the component, so callers
    // need one test and a layout may leave parts out.
    engine::SceneObject* child = root.FindChild(path);
    return child ? child->GetComponent<T>() : nullptr;
}

void SetImage(engine::SceneObject& card, const char* path, const char* sprite) {
    if (auto* image = At<engine::Image>(card, path))
        image->SetSprite(sprite);
}

}  // namespace

// An absent setting keeps the path it had. The JSON library throws when `settings` is not an
// object or a path is not a string.
void MatchmakingPopupController::Configure(const nlohmann::json& settings) {
    cancel_ = settings.value("Cancel", cancel_);
    timeText_ = settings.value("TimeText", timeText_);
    waitTimeText_ = settings.value("WaitTimeText", waitTimeText_);
    enemy_ = settings.value("Enemy", enemy_);
}

engine::Button* MatchmakingPopupController::Cancel() const {
    return At<engine::Button>(Object(), cancel_);
}

engine::Text* MatchmakingPopupController::TimeText() const {
    return At<engine::Text>(Object(), timeText_);
}

engine::Text* MatchmakingPopupController::WaitTimeText() const {
    return At<engine::Text>(Object(), waitTimeText_);
}

void MatchmakingPopupController::Init(const std::optional<std::string>& friendId) {
    engine::Text* clock = friendId ? WaitTimeText() : TimeText();
    // Only the clock in use is shown, with its label.
    for (engine::Text* text : {TimeText(), WaitTimeText()})
        if (text && text->Object().Parent())
            text->Object().Parent()->SetActive(text == clock);
    // Each Init allows the clock one withdrawal of its own again.
    inviteCancelRequested_ = false;
    int start = 0;
    if (friendId) {
        EnemyPlayFabId = *friendId;
        BindCancel(&MatchmakingPopupController::CancelInvite);
        session::SessionServices* services = Services();
        start = services ? services->friends->InviteAliveTime()
                         : session::FriendService::DEFAULT_INVITE_ALIVE_TIME;
    } else {
        BindCancel(&MatchmakingPopupController::CancelMatchmaking);
    }
    // Stopped even when there is no clock text to start a new one for. In that case no timer runs,
    // and an invitation does not run out from here.
    Timer.Stop();
    if (clock)
        Timer = StartRoutine(SearchTimer(Handle<MatchmakingPopupController>(),
                                         clock->Handle<engine::Text>(), start));
}

// Static and working through Refs, because the popup or its label can be destroyed during a wait.
// A lost label only stops the writing and the count goes on; a lost popup ends the routine after
// the current wait.
engine::Routine MatchmakingPopupController::SearchTimer(
    engine::Ref<MatchmakingPopupController> self, engine::Ref<engine::Text> target,
    int defaultValue) {
    int counter = defaultValue;
    // The start value also picks the direction: 0 shows 0, 1, 2 and so on, while 3 shows 3, 2, 1,
    // 0 and reaches -1 after the fourth second, which triggers the withdrawal.
    const int step = defaultValue != 0 ? -1 : 1;
    for (;;) {
        if (engine::Text* text = target.Get())
            text->SetText(progression::TimeHelper::GetTimeByCounter(counter));
        co_await engine::WaitSeconds{1.0};
        counter += step;
        MatchmakingPopupController* controller = self.Get();
        if (!controller)
            co_return;
        // The invitation has run out: its withdrawal is asked for once.
        if (counter < 0 && !controller->inviteCancelRequested_)
            controller->CancelInvite();
    }
}

void MatchmakingPopupController::InitEnemy(const std::string& enemyPlayFabId,
                                           const std::string& enemyDisplayName) {
    session::SessionServices* services = Services();
    // Assigning replaces an earlier registration: a restarted search keeps one of each.
    gameStart_ = session::GameMode::GameActionStart.Subscribe([this] { GameStarts(); });
    if (services)
        stateChanged_ = services->match->OnMatchmakingStateChanged().Subscribe(
            [this](session::MatchmakingStates state) { OnMatchmakingStateChanged(state); });
    // Set before the card is looked up, so CancelInvite has its player even in a layout without a
    // card. An empty id falls back to the match service's opponent when there are services.
    EnemyPlayFabId =
        enemyPlayFabId.empty() && services ? services->match->EnemyPlayFabId() : enemyPlayFabId;
    engine::SceneObject* card = Object().FindChild(enemy_);
    if (!card)
        return;
    card->SetActive(true);
    if (auto* name = At<engine::Text>(*card, "Label_Name")) {
        // A player who never chose a name is still somebody: the card says "Opponent".
        const bool nameless = enemyDisplayName.empty() && services;
        name->SetText(nameless ? services->texts->GetLocalizedValue("game_player_opponent")
                               : enemyDisplayName);
    }
    // The starter avatar and badge until the opponent's own are known.
    SetImage(*card, "Image_Avatar", kAvatarDefault);
    SetImage(*card, "Badge/Backdrop", kBadgeBackdrop);
    SetImage(*card, "Badge/Border", kBadgeBorder);
    SetImage(*card, "Badge/Pin", kBadgePin);
    // The loaders get the id after the placeholders are in place; the other way round, a picture
    // set at once by a loader would be overwritten by the starter one.
    if (engine::SceneObject* avatar = card->FindChild("Image_Avatar"))
        if (auto* loader = avatar->GetComponent<AvatarLoader>())
            loader->InitializePlayerId(EnemyPlayFabId);
    if (engine::SceneObject* badge = card->FindChild("Badge"))
        if (auto* loader = badge->GetComponent<BadgesLoader>())
            loader->InitializePlayerId(EnemyPlayFabId);
}

void MatchmakingPopupController::OnMatchmakingStateChanged(session::MatchmakingStates state) {
    // The search started again: it can be stopped again.
    if (state == session::MatchmakingStates::Searching)
        BindCancel(&MatchmakingPopupController::CancelMatchmaking);
}

// The button stays off after the click until the state returns to Searching, so one search is not
// stopped twice.
void MatchmakingPopupController::CancelMatchmaking() {
    DisableCancel();
    session::SessionServices* services = Services();
    if (!services)
        return;
    services->sdk->LogGenericEvent("matchmaking_stopped");
    services->match->StopMatchmaking();
}

void MatchmakingPopupController::CancelInvite() {
    DisableCancel();
    // Set for the player's click as well as for the clock, so an invitation the player has already
    // asked to withdraw is not withdrawn again when the time runs out.
    inviteCancelRequested_ = true;
    session::SessionServices* services = Services();
    if (!services)
        return;
    // Subscribed before the request, so an answer raised from within CancelAction is not missed.
    inviteCanceled_ = services->friends->OnInviteCanceled().Subscribe(
        [this](bool success) { OnInviteCanceled(success); });
    services->friends->CancelAction(EnemyPlayFabId);
}

void MatchmakingPopupController::OnInviteCanceled(bool success) {
    // One request takes one answer; the next CancelInvite subscribes anew.
    inviteCanceled_.Reset();
    if (success) {
        if (PopupManager* popups = PopupManager::Instance())
            popups->HideMatchmaking();
        return;
    }
    // The invitation is still open: the player may try again.
    BindCancel(&MatchmakingPopupController::CancelInvite);
}

void MatchmakingPopupController::GameStarts() {
    gameStart_.Reset();
    Close();
}

// The button carries one action at a time: the assignment drops the previous one, so switching
// from one cancel to the other never leaves both on a click.
void MatchmakingPopupController::BindCancel(void (MatchmakingPopupController::*action)()) {
    engine::Button* button = Cancel();
    if (!button)
        return;
    button->SetInteractable(true);
    cancelClicked_ = button->onClick.Subscribe([this, action] { (this->*action)(); });
}

void MatchmakingPopupController::DisableCancel() {
    cancelClicked_.Reset();
    if (engine::Button* button = Cancel())
        button->SetInteractable(false);
}

void MatchmakingPopupController::Close() {
    PopupManager* popups = PopupManager::Instance();
    // The manager's own popup must go through HideMatchmaking, which also clears the reference
    // SetMatchmakingEvent tests before it builds a new popup. One the manager does not hold is
    // hidden directly.
    if (popups && popups->GetMatchmaking() == &Object()) {
        popups->HideMatchmaking();
        return;
    }
    if (engine::Runtime::Exists())
        engine::Runtime::Current().GetPopups().Hide(Object());
}

// The handlers capture `this`, and the events belong to the game mode and the services, which can
// outlive the popup, so they have to be dropped here.
void MatchmakingPopupController::OnDestroy() {
    gameStart_.Reset();
    stateChanged_.Reset();
    inviteCanceled_.Reset();
    cancelClicked_.Reset();
    Timer.Stop();
}

}  // namespace ui
