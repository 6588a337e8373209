// The end of a match: the end animation, the reports to the services, the result screen.
#include <chrono>

#include "ai/BotSelection.h"
#include "engine/Log.h"
#include "session/BoardObjects.h"
#include "session/CanvasLookup.h"
#include "session/GameMode.h"
#include "session/RoundTimer.h"
#include "session/SaveGameFile.h"

namespace session {
namespace {

using rules::Players;

// Longer than the 5 seconds of kResultWait, so half a second of it is left when EndSequence moves
// on to the result screen. HandleInput and CanPickUp refuse while RunningAnimationTime is above
// zero.
constexpr float kEndAnimationHold = 5.5f;
constexpr float kTransitionSeconds = 5.0f;
constexpr double kResultWait = 5.0;

}  // namespace

// Looks the screen up on the canvas only while the cached handle is empty, then goes through the
// handle. Callers must expect null, since the screen may not be there yet.
ResultScreenView* GameMode::ResultScreen() {
    if (!menuControllerResult)
        if (engine::Component* found = FindOnCanvas<ResultScreenView>())
            menuControllerResult = found->Handle();
    return dynamic_cast<ResultScreenView*>(menuControllerResult.Get());
}

// Closes the match in a fixed order: deadlines and search are stopped, the result is copied, the
// transition starts, FinalGameEnd reports at once, and only EndSequence waits. The copy into
// persistentWinner has to come before FinalGameEnd, because the reports, the record and the result
// screen read that field and not winner.
void GameMode::ProcessEndGame() {
    if (matchEnd.gameEnded)
        return;
    // Whatever decided the match, no old deadline may decide anything after it.
    StopTimer();
    CancelSearch();
    // A value of -1 switches this counter off for good as far as this step goes; otherwise it
    // counts finished games while no account is linked.
    if (!services_.account->AnyLinked() && GameDoneCounter != -1)
        ++GameDoneCounter;
    engine::Log::Info(std::string("load result screen -> winner: ") + rules::GameEndName(winner));
    matchEnd.persistentWinner = winner;
    // Added and not assigned, so the hold comes on top of animation time that is still running.
    RunningAnimationTime += kEndAnimationHold;
    BoardViewPort& board = *services_.board;
    // Player1 is the opponent and Player2 the local side, so Player1Wins is a defeat here. The
    // default branch shows a draw for Draw and also for Running.
    switch (matchEnd.persistentWinner) {
        case rules::GameEnd::Player1Wins:
            services_.sound->Play(SessionSound::GameEndLose);
            board.ShowDefeatTransition(kTransitionSeconds);
            break;
        case rules::GameEnd::Player2Wins:
            board.ShowWinningTransition(kTransitionSeconds);
            services_.sound->Play(SessionSound::GameEndWin);
            break;
        default:
            services_.sound->Play(SessionSound::GameEndDraw);
            board.ShowDrawTransition(kTransitionSeconds);
            break;
    }
    FinalGameEnd();
    StartRoutine(EndSequence());
}

// Waits as long as the transition lasts before the result state is loaded. GameControl is tested
// after the wait, and gameEnded is set even when there is none to load the state.
engine::Routine GameMode::EndSequence() {
    co_await engine::WaitSeconds{kResultWait};
    if (GameControl)
        GameControl->LoadState(States::Result);
    matchEnd.gameEnded = true;
    services_.sdk->HideBanner();
}

// Sends the finished match to score, statistics, event log and match record, and raises GameEnd
// last, so listeners are told after those calls are made. It relies on persistentWinner and the
// matchEnd flags being set already.
void GameMode::FinalGameEnd() {
    const bool bot = IsTimeoutBot;
    // A friend match is never scored, even with IsMultiplayer set, yet it still counts in the
    // statistics and events below. A bot match is scored like an online one.
    const bool scored = (IsMultiplayer || IsTimeoutBot) && !IsFriendMatch;
    const settings::ColorSelectionTypes colour = GetColorSelection();
    // The history finds the match's record by it: the online match's id, or a new one.
    const std::string matchKey = IsMultiplayer && IsRecordKey(services_.match->MatchId())
                                     ? services_.match->MatchId()
                                     : NewRecordKey();
    // Against a bot the opponent's id and name come from the local bot data, not from the match
    // service. The matchKey sent here is the one RecordMatch stores, which ties the two together.
    if (scored)
        services_.score->SubmitMatch(
            {.opponentId = bot ? computer.BotConfig.PlayFabID : services_.match->EnemyPlayFabId(),
             .opponentName = bot ? namePlayer1 : services_.match->EnemyName(),
             .result = matchEnd.persistentWinner,
             .colour = colour,
             .matchKey = matchKey});
    UpdatePlayerTokenCount();
    const GameSetup setup = CurrentSetup();
    StatsService& stats = *services_.stats;
    SdkManager& sdk = *services_.sdk;
    stats.AddStatsGame(StatsCounter::COUNTER_GAME_FINISHED, AIDifficulty, setup);
    sdk.LogGameEvent("game_finished", AIDifficulty, setup);
    // Forfeit and timeout are logged in addition to game_finished and to the win, loss or draw
    // event, not instead of them.
    if (matchEnd.IsLeaver)
        sdk.LogGameEvent("game_forfeit", AIDifficulty, setup);
    if (matchEnd.IsTimeout)
        sdk.LogGameEvent("game_timeout", AIDifficulty, setup);
    // The cast cuts off the rest: 119 seconds count as 1 minute, 59 seconds as 0.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(
                             std::chrono::system_clock::now() - matchEnd.startTime)
                             .count();
    stats.AddStatsTime(static_cast<int>(minutes));
    // A loss to a bot raises the bot defeat counter and a win resets it, while a draw leaves it as
    // it is. Running adds nothing.
    switch (matchEnd.persistentWinner) {
        case rules::GameEnd::Player1Wins:
            stats.AddStatsGame(StatsCounter::COUNTER_GAME_DEFEAT, AIDifficulty, setup);
            sdk.LogGameEvent("game_lost", AIDifficulty, setup);
            if (bot)
                ai::BotSelection::IncrementBotDefeatCounter();
            if (scored)
                services_.score->SetScoreLose();
            break;
        case rules::GameEnd::Player2Wins:
            stats.AddStatsGame(StatsCounter::COUNTER_GAME_WIN, AIDifficulty, setup);
            sdk.LogGameEvent("game_win", AIDifficulty, setup);
            if (bot)
                ai::BotSelection::ResetBotDefeatCounter();
            if (scored)
                services_.score->SetScoreWin();
            break;
        case rules::GameEnd::Draw:
            stats.AddStatsGame(StatsCounter::COUNTER_GAME_DRAW, AIDifficulty, setup);
            sdk.LogGameEvent("game_draw", AIDifficulty, setup);
            if (scored)
                services_.score->SetScoreDraw();
            break;
        case rules::GameEnd::Running:
            break;
    }
    GameEndResult result;
    result.Winner = matchEnd.persistentWinner;
    int32_t player1 = 0;
    int32_t player2 = 0;
    for (Token* token : AllTokens())
        (token->Owner == Players::Player1 ? player1 : player2) += 1;
    // Captures are what is missing from the full set: with a maxTokenCount of 12 and 9 Player1
    // tokens left, White gets 3. White therefore holds Player1's losses and Black holds Player2's.
    result.TokenCaptureCountPlayerWhite = maxTokenCount - player1;
    result.TokenCaptureCountPlayerBlack = maxTokenCount - player2;
    // Board squares count from 1 and the result array from 0, so At(1, 1) lands in Board[0][0]. A
    // square without a value gets a TokenData that carries only its coordinates.
    if (GameInstance)
        for (int32_t x = 1; x <= 8; ++x)
            for (int32_t y = 1; y <= 8; ++y)
                result.Board[x - 1][y - 1] =
                    GameInstance->GetBoard().At(x, y).value_or(rules::TokenData(x, y));
    RecordMatch(matchKey);
    GameEnd.Raise(result, IsSinglePlayer());
}

// Writes the match to the records folder, and does nothing without a game instance or a data path.
// Local and bot matches are saved at once; online ones wait for the server's answer.
void GameMode::RecordMatch(const std::string& matchKey) {
    if (!GameInstance || persistentDataPath_.empty())
        return;
    // The closing position has to be in the recorder before it is saved or copied below.
    recorder_.TurnPlayed(GameInstance->GetBoard(), GameInstance->GetActivePlayer());
    const bool online = IsMultiplayer || IsTimeoutBot;
    // The friend test comes first because a friend match may be multiplayer too and would
    // otherwise be labelled as an online match.
    const RecordNames names{
        .event = IsFriendMatch ? "Friend match"
                 : online      ? "Online match"
                               : "Computer",
        .local = GetLocalPlayerName(),
        .opponent = IsMultiplayer ? GetOpponentName() : GetNameForAiDifficulty(),
        .key = matchKey};
    const std::filesystem::path folder = RecordsFolder();
    // Bot matches end here as well: they carry the online label, but the local recorder is their
    // only source.
    if (!IsMultiplayer) {
        if (const auto path = recorder_.Save(folder, names, matchEnd.persistentWinner))
            engine::Log::Info("[GameMode] Match recorded: " + path->filename().string());
        return;
    }
    // Both players keep the server's record of the turns it accepted; the own one only when
    // the server cannot give it. The next match may start before the answer comes.
    auto own = std::make_shared<MatchRecorder>(recorder_);
    recorder_ = MatchRecorder{};
    // The callback holds its own copies and does not capture this, so a late answer cannot touch
    // the next match's recorder.
    services_.match->FetchRecord(
        [own, names, folder, end = matchEnd.persistentWinner](std::optional<ServerRecord> server) {
            // Two cases fall through to the own record: no server record came, or SaveServer
            // returned no path.
            if (server)
                if (const auto path = MatchRecorder::SaveServer(folder, names, *server)) {
                    engine::Log::Info("[GameMode] Match recorded from the server: " +
                                      path->filename().string());
                    return;
                }
            engine::Log::Warning("[GameMode] No record from the server, keeping the own");
            if (const auto path = own->Save(folder, names, end))
                engine::Log::Info("[GameMode] Match recorded: " + path->filename().string());
        });
}

// Fills the running tally by the same subtraction as FinalGameEnd, but a token that belongs to
// neither player is left out of both counts here.
void GameMode::UpdatePlayerTokenCount() {
    int32_t player1 = 0;
    int32_t player2 = 0;
    for (Token* token : AllTokens()) {
        if (token->Owner == Players::Player1)
            ++player1;
        else if (token->Owner == Players::Player2)
            ++player2;
    }
    tally.TokenCaptureCountPlayerBlack = maxTokenCount - player2;
    tally.TokenCaptureCountPlayerWhite = maxTokenCount - player1;
}

// With firstTime false it only makes sure the screen handle is looked up. With true it drops the
// old handle, releases the input block, registers the actions and fills the screen.
void GameMode::UpdateResult(bool firstTime) {
    if (firstTime)
        menuControllerResult.Reset();
    ResultScreenView* screen = ResultScreen();
    if (!firstTime)
        return;
    MultiplayerInputBlock = false;
    // Only a finished local match replaces the paused one; an online or bot match leaves it.
    if (IsSinglePlayer()) {
        saved.LastGame.reset();
        if (!saved.path.empty())
            DeleteSaveGame(saved.path);
    }
    // The flag keeps the handlers from being added again on a later call; a second set would run
    // every button action twice.
    if (!matchEnd.resultRegistered) {
        matchEnd.resultRegistered = true;
        auto& subs = resultSubscriptions_;
        subs.push_back(ResultScreenActions::actionHome.Subscribe([this] { ActionGoHome(true); }));
        subs.push_back(
            ResultScreenActions::actionRestart.Subscribe([this] { ActionStartNewGame(); }));
        subs.push_back(
            ResultScreenActions::actionMatchmaking.Subscribe([this] { ActionMatchmaking(); }));
        subs.push_back(ResultScreenActions::actionRematch.Subscribe([this] { ActionRematch(); }));
        // A result screen that starts after this frame asks to be filled itself.
        subs.push_back(ResultScreenView::Ready.Subscribe([this](ResultScreenView& view) {
            // Running means that no result has been decided, so a screen that reports ready then
            // stays unfilled.
            if (matchEnd.persistentWinner != rules::GameEnd::Running)
                FillResultScreen(view);
        }));
    }
    // A null screen is no error: the Ready subscription fills it once it reports in.
    if (screen)
        FillResultScreen(*screen);
}

// Fills the screen from the persistent data, whether UpdateResult found it or it announced itself
// through Ready. The friend case is tested before the multiplayer one, so a friend match gets the
// singleplayer layout and the note about no score.
void GameMode::FillResultScreen(ResultScreenView& screen) {
    const std::string opponentId = services_.match->EnemyPlayFabId();
    if (IsFriendMatch) {
        screen.SetUpForSingleplayer(true);
    } else if (IsMultiplayer) {
        screen.SetUpForMultiplayer(opponentId);
        screen.SetUpPublicProfileForMultiplayer(opponentId, GetOpponentName());
    } else if (IsTimeoutBot) {
        // A bot is presented through the multiplayer layout, with its configured id and name in
        // place of the match service's.
        screen.SetUpForMultiplayer(computer.BotConfig.PlayFabID);
        screen.SetUpPublicProfileForMultiplayer(computer.BotConfig.PlayFabID,
                                                computer.BotConfig.Name);
    } else {
        screen.SetUpForSingleplayer(false);
    }
    if (IsFriendMatch)
        screen.ShowNoScoreInfo();
    else
        screen.HideNoScoreInfo();
    const settings::ColorSelectionTypes colour = GetColorSelection();
    screen.SetTurnCountTo(persistentTally.RoundsCountPlayer);
    screen.SetCaptures(persistentTally.TokenCaptureCountPlayerWhite,
                       persistentTally.TokenCaptureCountPlayerBlack, colour);
    // Black is passed before White here, the reverse of SetCaptures above; keep each call's own
    // order.
    screen.SetWinnerData(matchEnd.persistentWinner, persistentTally.TokenCaptureCountPlayerBlack,
                         persistentTally.TokenCaptureCountPlayerWhite, maxTokenCount, colour,
                         matchEnd.IsTimeout, matchEnd.IsLeaver, matchEnd.LastLeaver);
    screen.SetNamePlayer1(IsMultiplayer ? GetOpponentName() : GetNameForAiDifficulty());
    screen.SetNamePlayer2(GetLocalPlayerName());
    screen.SetAvatarPlayer1(GetOpponentAvatar());
    screen.SetAvatarPlayer2(services_.account->AvatarSelection());
}

}  // namespace session
