// Entering the main menu and the menu's actions.
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/Runtime.h"
#include "engine/platform/PlatformServices.h"
#include "session/CanvasLookup.h"
#include "session/GameMode.h"
#include "session/Tag.h"
#include "settings/PlayerPrefKeys.h"

namespace session {
namespace {

// Text for the log; a value other than White is reported as Black.
const char* ColorName(settings::ColorSelectionTypes color) {
    return color == settings::ColorSelectionTypes::White ? "White" : "Black";
}

}  // namespace

// Runs the menu entry first and then carries out requests left by the game screen. The order
// matters because AccountReminder, called on entry, stays quiet while a rematch or a new search is
// pending.
void GameMode::UpdateMainMenu(bool firstTime) {
    if (firstTime)
        EnterMainMenu();
    if (RestartMatchmaking) {
        // Cleared before the attempt, so a search refused for lack of login or connection is not
        // tried again on the next frame.
        RestartMatchmaking = false;
        ActionStartMatchmaking();
    }
    if (RematchID) {
        // The id is copied out because the reset on the next line destroys the stored string.
        const std::string id = *RematchID;
        RematchID.reset();
        services_.friends->Invite(id);
    }
}

// Runs on each arrival in the menu, while the action handlers are registered on the first arrival
// only; repeating that would make one button press act several times.
void GameMode::EnterMainMenu() {
    if (!MainMenuRegister) {
        RegisterMainMenuActions();
        MainMenuRegister = true;
    }
    // The menu's own work comes first: nothing that may fail below must keep the continue
    // button from a player without a connection.
    if (!menuControllerMain)
        if (engine::Component* found = FindOnCanvas<MainMenuView>())
            menuControllerMain = found->Handle();
    // The flag passed on tells whether a saved match is held in memory. LoadGameFromFile and
    // SaveGameState fill it, and resuming the match empties it.
    if (auto* view = dynamic_cast<MainMenuView*>(menuControllerMain.Get()))
        view->HideContinueButton(saved.LastGame.has_value());
    else
        engine::Log::Warning("[GameMode] No main menu controller on the Canvas");
    services_.sdk->HideBanner();
    services_.version->UpdateVersion(0);
    AccountReminder();
    // Without a login there are no friends to refresh; a later login starts the refresh.
    if (services_.account->IsLoggedIn())
        services_.friends->StartUpdate();
}

// Shows the boarding popup to a logged-in player with no linked account once enough games are
// done. It gives way to a pending rematch or search, and a GameDoneCounter of -1 turns it off.
void GameMode::AccountReminder() {
    const settings::Storage& storage = settings::Storage::Instance();
    const AccountService& account = *services_.account;
    if (!account.IsLoggedIn() || RematchID || account.AnyLinked() || GameDoneCounter == -1 ||
        RestartMatchmaking)
        return;
    // The first reminder waits for FirstBoarding games and later ones for BoardingCheck. With a
    // limit of 3, counts 0 to 2 return below, and 3 shows the popup and starts again from 0.
    const int32_t due = GameCreationShown ? storage.BoardingCheck : storage.FirstBoarding;
    if (GameDoneCounter < due)
        return;
    GameCreationShown = true;
    GameDoneCounter = 0;
    services_.popups->ShowNewPlayerBoarding(*this);
}

// Keeps the subscriptions in menuSubscriptions_, separate from those of the game screen. Where a
// handler also logs or plays a sound, the action itself runs first.
void GameMode::RegisterMainMenuActions() {
    auto& subs = menuSubscriptions_;
    subs.push_back(MainMenuActions::actionNewGame.Subscribe([this] {
        ActionStartNewGame();
        ActionLogFirebaseNewGame();
    }));
    subs.push_back(MainMenuActions::actionContinueGame.Subscribe([this] {
        ActionContinueGame();
        ActionLogFirebaseContinueGame();
    }));
    subs.push_back(
        MainMenuActions::actionInviteFriends.Subscribe([this] { ActionInviteFriends(); }));
    subs.push_back(
        MainMenuActions::actionMatchmaking.Subscribe([this] { ActionStartMatchmaking(); }));
    subs.push_back(MainMenuActions::actionDifficulty.Subscribe([this](int difficulty) {
        ActionDifficultyToggle(difficulty);
        services_.sound->PlayButtonSound();
    }));
    subs.push_back(
        MainMenuActions::actionColorSelection.Subscribe([this](settings::ColorSelectionTypes c) {
            ActionColorSelectionToggle(c);
            services_.sound->PlayButtonSound();
        }));
    subs.push_back(
        MainMenuActions::actionAudioToggle.Subscribe([this](bool on) { ActionAudioToggle(on); }));
    subs.push_back(MainMenuActions::actionAnimationToggle.Subscribe(
        [this](bool on) { ActionAnimationToggle(on); }));
    // This event belongs to the match service rather than to the menu, so MatchmakingChanged is
    // told of state changes for as long as the subscription is held.
    subs.push_back(services_.match->OnMatchmakingStateChanged().Subscribe(
        [this](MatchmakingStates state) { MatchmakingChanged(state); }));
}

// Tests login, then pending requests, then the connection, and gives up at the first that fails
// with a warning in the log. The event is logged after these tests, so refused attempts are not
// counted as started searches.
void GameMode::ActionStartMatchmaking() {
    if (!services_.account->IsLoggedIn()) {
        engine::Log::Warning("You are not loggedin");
        return;
    }
    if (services_.match->HasActiveRequest()) {
        engine::Log::Warning("Cant start matchmaking while active requests");
        return;
    }
    if (!services_.network->Reachable()) {
        engine::Log::Warning("No Connection");
        return;
    }
    services_.sdk->LogGenericEvent("matchmaking_started");
    services_.match->StartMatchmaking();
}

void GameMode::ActionContinueGame() {
    // This flag separates continuing from starting anew. LoadGameState resumes only when it is
    // set, so a saved match merely held in memory does not replace a new game.
    saved.gameLoaded = true;
    if (GameControl)
        GameControl->LoadState(States::Game);
}

void GameMode::ActionLogFirebaseNewGame() {
    services_.sdk->LogGameEvent("game_start", AIDifficulty, CurrentSetup());
}

void GameMode::ActionLogFirebaseRestartGame() {
    services_.sdk->LogGameEvent("game_restart", AIDifficulty, CurrentSetup());
}

void GameMode::ActionLogFirebaseContinueGame() {
    services_.sdk->LogGameEvent("game_continue", AIDifficulty, CurrentSetup());
}

// Hands the platform one text, with the subject on its own first line, and a localized notice as
// the second argument.
void GameMode::ActionInviteFriends() {
    const Localization& texts = *services_.texts;
    const std::string subject = texts.GetLocalizedValue("share_subject");
    const std::string text =
        texts.GetLocalizedValue("share_header") + texts.GetLocalizedValue("share_body");
    engine::PlatformServices::Get().Share(subject + "\n" + text,
                                          texts.GetLocalizedValue("notice_invite_copied"));
}

// Changes the field alone. ActionStartNewGame reads the difficulty from the preferences again
// unless a bot is the opponent, so the stored preference decides a new local match.
void GameMode::ActionDifficultyToggle(int difficulty) {
    AIDifficulty = difficulty;
}

void GameMode::ActionAudioToggle(bool on) {
    services_.sound->SetSoundEffects(on);
    // Asks the service for its state after the change, so switching effects on is confirmed with a
    // click and switching them off stays silent.
    if (services_.sound->SoundEffectsOn())
        services_.sound->PlayButtonSound();
    soundSettingChange.Raise();
}

// Changes the stored selection, which InitiateNewGameInstance reads when it decides who starts and
// how tokens are coloured.
void GameMode::ActionColorSelectionToggle(settings::ColorSelectionTypes obj) {
    settings::Storage::SetColorSelectionCurrent(obj);
    engine::Log::Info(std::string("changed selection to ") + ColorName(obj));
}

void GameMode::ActionAnimationToggle(bool on) {
    tokenAnimationActive = on;
    auto& prefs = engine::PreferenceStore::Get();
    prefs.SetInt(settings::SessionPrefKeys::ANIMATION_ACTIVE, on ? 1 : 0);
    // Saved before the event is raised, so a listener that reads the preference finds the new
    // value.
    prefs.Save();
    animationSettingChange.Raise();
    engine::Log::Info(std::string("[Game Mode] Set animation to ") + (on ? "True" : "False"));
}

}  // namespace session
