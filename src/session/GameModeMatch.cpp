// The game and result screens as far as the scene flow needs them. Creating and running the
// match, the end-of-match processing and the result screen's contents build on these.
#include <system_error>

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "session/GameMode.h"
#include "settings/PlayerPrefKeys.h"

namespace session {

void GameMode::ActionStartNewGame() {
    // A match against an online bot keeps the difficulty of the bot's persona.
    if (!IsTimeoutBot)
        AIDifficulty =
            engine::PreferenceStore::Get().GetInt(settings::SessionPrefKeys::DIFFICULTY, 0);
    if (AITask) {
        AITask->request_stop();
        AITask.reset();
    }
    persistentStatsRoundsCountPlayer = 0;
    persistentStatsTokenCaptureCountPlayerBlack = 0;
    persistentStatsTokenCaptureCountPlayerWhite = 0;
    persistentWinner = rules::GameEnd::Running;
    GameStart.Raise();
    services_.stats->CountGameStarted(AIDifficulty, CurrentSetup());
    startTime = std::chrono::system_clock::now();
    if (GameControl)
        GameControl->LoadState(States::Game);
}

void GameMode::UpdateGame(bool firstTime) {
    if (firstTime) {
        services_.friends->StopUpdate();
        RunningAnimationTime = 0.0f;
        gameMenuExited = false;
        gameEnded = false;
        HasHighlight = false;
        IsTimeout = false;
        IsLeaver = false;
        GameBot.reset();
        LastLeaver = rules::Players::None;
        winner = rules::GameEnd::Running;
        GameInstance.reset();
        IsMultiplayer = !IsTimeoutBot && services_.match->IsMatchActive();
        IsFriendMatch = services_.match->IsFriendGame();
    }
    if (winner != rules::GameEnd::Running) {
        EndOfMatch();
        return;
    }
    // The match itself (creating the rules engine's instance, taps, turns) runs here.
}

void GameMode::EndOfMatch() {
    if (gameEnded)
        return;
    gameEnded = true;
    if (!services_.account->AnyLinked() && GameDoneCounter != -1)
        ++GameDoneCounter;
    persistentWinner = winner;
    GameInstance.reset();
    if (GameControl)
        GameControl->LoadState(States::Result);
}

void GameMode::UpdateResult(bool firstTime) {
    if (!firstTime)
        return;
    // A finished match cannot be continued.
    MultiplayerInputBlock = false;
    LastGame.reset();
    std::error_code ec;
    if (!saveGamePath.empty())
        std::filesystem::remove(saveGamePath, ec);
}

void GameMode::ActionGoHome(bool IsResult) {
    const bool singlePlayer = !IsMultiplayer && !IsTimeoutBot;
    if (!IsResult && !singlePlayer) {
        // Leaving an online or bot match asks first; that warning comes with online play.
        engine::Log::Warning("[GameMode] Leaving an online match is not possible yet");
        return;
    }
    services_.sdk->ShowInterstitial();
    if (AITask) {
        AITask->request_stop();
        AITask.reset();
    }
    SaveGameState();
    GameStop.Raise();
    IsMultiplayer = false;
    GameInstance.reset();
    IsTimeoutBot = false;
    if (GameControl)
        GameControl->LoadState(States::MainMenu);
}

void GameMode::ActionRematch() {
    RematchID = services_.match->EnemyPlayFabId();
    ActionGoHome(true);
}

void GameMode::ActionMatchmaking() {
    RestartMatchmaking = true;
    IsMultiplayer = false;
    GameInstance.reset();
    IsTimeoutBot = false;
    if (GameControl)
        GameControl->LoadState(States::MainMenu);
}

}  // namespace session
