// Starting, creating, running and leaving a match on the game screen.
#include <chrono>
#include <utility>

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UiEvents.h"
#include "engine/widgets/Button.h"
#include "rules/RuleSet.h"
#include "session/BoardObjects.h"
#include "session/CanvasLookup.h"
#include "session/GameMode.h"
#include "session/RoundTimer.h"
#include "session/SaveGameFile.h"
#include "settings/PlayerPrefKeys.h"

namespace session {
namespace {

using rules::Players;
using settings::ColorSelectionTypes;

// Seconds InitiateNewGameInstance gives to the opening before play. It picks by colour selection,
// 2.5 for Black and 2.0 otherwise, and uses the same figure for the frame countdown, the turn
// timer and the delayed GameActionStart.
constexpr float kStartWaitWhite = 2.0f;
constexpr float kStartWaitBlack = 2.5f;
// Path from the root of the leave popup to its confirm button. It has to match the popup's
// hierarchy, or ActionGoHome finds no button and logs an error instead of subscribing
// ConfirmLeave.
constexpr const char* kLeaveConfirmButton = "Container_PopUpPanel/Container_Buttons/Button_Confirm";

void ShowColour(GameScreenView& screen, ColorSelectionTypes colour) {
    if (colour == ColorSelectionTypes::White)
        screen.SwitchColorSelectionToWhite();
    else
        screen.SwitchColorSelectionToBlack();
}

void SendUiEvent(const char* name) {
    engine::Runtime::Current().GetUiEvents().Send(name);
}

}  // namespace

ColorSelectionTypes GameMode::GetColorSelection() const {
    return settings::Storage::GetColorSelectionCurrent();
}

// Looks the view up on the Canvas once and keeps a handle, so later calls skip the search. The
// result is null when there is no such view or the handle no longer resolves, so callers test it
// before use.
GameScreenView* GameMode::GameScreen() {
    if (!menuControllerGame)
        if (engine::Component* found = FindOnCanvas<GameScreenView>())
            menuControllerGame = found->Handle();
    return dynamic_cast<GameScreenView*>(menuControllerGame.Get());
}

void GameMode::CancelSearch() {
    computer.Cancel();
}

void GameMode::StopTimer() {
    if (Timer)
        Timer->Cancel(false);
}

// Serves both the menu's new game and the in-game restart. It clears what outlives a single match
// and asks for the Game state; the match object itself is built later, when UpdateGame finds no
// GameInstance and calls InitiateNewGameInstance.
void GameMode::ActionStartNewGame() {
    // A match against an online bot keeps the difficulty of the bot's persona.
    if (!IsTimeoutBot)
        AIDifficulty =
            engine::PreferenceStore::Get().GetInt(settings::SessionPrefKeys::DIFFICULTY, 0);
    // A search still running belongs to the old position, so it is cancelled before the new match
    // is set up.
    CancelSearch();
    // An in-game restart: the old turn's deadline must not decide the new match.
    StopTimer();
    persistentTally = {};
    matchEnd.persistentWinner = rules::GameEnd::Running;
    GameStart.Raise();
    // Reports the difficulty chosen at the top of this method, so the statistic has to come after
    // that assignment.
    services_.stats->AddStatsGame(StatsCounter::COUNTER_GAME_STARTED, AIDifficulty, CurrentSetup());
    matchEnd.startTime = std::chrono::system_clock::now();
    if (GameControl)
        GameControl->LoadState(States::Game);
}

// Connects board, rules and screen events to this object. EnterGameScreen guards the call with
// Registered, because a second run would add the same handlers again and each event would then be
// handled twice.
void GameMode::RegisterGameListeners() {
    auto& subs = gameSubscriptions_;
    subs.push_back(selectToken.Subscribe([this](Token& token) {
        HighlightNextPossibleMoveTargets(token);
        HideSelectableTokens();
        // Remembered as a handle so the player switch can remove this highlight later, even if the
        // token has been destroyed by then.
        HighlightTemp = token.Handle<Token>();
        // The token highlight is for Player2, the local side; the possible targets above are
        // highlighted whichever side selected.
        if (GameInstance && GameInstance->GetActivePlayer() == Players::Player2)
            services_.board->HighlightSelectedToken(&token.Object());
        services_.sound->Play(SessionSound::Select);
    }));
    subs.push_back(deSelectToken.Subscribe([this](Token& token) {
        services_.board->UnHighlightSelectedTokens(&token.Object());
        services_.sound->Play(SessionSound::Select);
        HideSelectableTokens();
        services_.board->UnHighlightNextPossibleMovesTargets();
    }));
    subs.push_back(moveToken.Subscribe([this](Token&) {
        services_.board->UnHighlightNextPossibleMovesTargets();
        services_.sound->Play(SessionSound::Move);
        HideSelectableTokens();
    }));
    // The square is looked up from the token's own coordinates. When no slot matches, the board
    // service receives null for the square, and the highlight and sound steps still run.
    subs.push_back(captureToken.Subscribe([this](Token& token) {
        TokenSlot* square = TryToGetTokenSlotComponentOnPosition(token.PosX, token.PosY);
        services_.board->ShowTokenDestruction(square ? &square->Object() : nullptr);
        services_.board->UnHighlightSelectedTokens(&token.Object());
        services_.sound->Play(SessionSound::Capture);
    }));
    // Clicks on tokens and clicks on slots both end in HandleInput with the scene object that was
    // hit, so one method decides what a click means.
    subs.push_back(Token::clickedToken.Subscribe([this](Token& t) { HandleInput(t.Object()); }));
    subs.push_back(Token::dragStarted.Subscribe([this](Token& t) { HandleDragStart(t); }));
    subs.push_back(
        Token::dropped.Subscribe([this](Token& t, engine::Vec2 at) { HandleDrop(t, at); }));
    // These two are single predicates rather than events: assigning replaces what was set before,
    // and tokens and slots then answer from this object's CanPickUp and IsMoveTarget.
    Token::selectable = [this](const Token& t) { return CanPickUp(t); };
    TokenSlot::isTarget = [this](const TokenSlot& s) { return IsMoveTarget(s); };
    subs.push_back(
        TokenSlot::clickedTokenSlot.Subscribe([this](TokenSlot& s) { HandleInput(s.Object()); }));
    // End of a turn: the turn is marked closed, the recorder gets the resulting board together
    // with the side now to move, and the last selected token loses its highlight. If that token
    // was captured or otherwise destroyed, the handle gives null and null is passed on.
    subs.push_back(rules::Checkers::OnPlayerSwitch.Subscribe([this](Players toMove) {
        lastTurn.closed = true;
        if (GameInstance)
            recorder_.TurnPlayed(GameInstance->GetBoard(), toMove);
        Token* last = HighlightTemp.Get();
        services_.board->UnHighlightSelectedTokens(last ? &last->Object() : nullptr);
    }));
    subs.push_back(rules::Checkers::GameWinner.Subscribe([this](Players) { CloseMenuOnEnd(); }));
    subs.push_back(GameScreenActions::actionHome.Subscribe([this] { ActionGoHome(false); }));
    subs.push_back(GameScreenActions::actionRestart.Subscribe([this] {
        // An online match is not ours to start again.
        if (IsMultiplayer)
            return;
        ActionStartNewGame();
        ActionLogFirebaseRestartGame();
    }));
    subs.push_back(
        GameScreenActions::actionAudioToggle.Subscribe([this](bool on) { ActionAudioToggle(on); }));
    subs.push_back(GameScreenActions::actionTakeBack.Subscribe([this] { ActionTakeBack(); }));
    subs.push_back(GameScreenActions::actionHint.Subscribe([this] { ActionHint(); }));
}

// Runs on the first UpdateGame frame of the state. It resets the per-match fields, decides between
// online opponent, timeout bot and computer, and labels the screen accordingly. No match is
// created here; the cleared GameInstance makes UpdateGame do that next.
void GameMode::EnterGameScreen() {
    // Dropped so that the lookup below searches the Canvas again instead of relying on a view from
    // an earlier visit.
    menuControllerGame.Reset();
    GameScreenView* screen = GameScreen();
    services_.friends->StopUpdate();
    if (!Registered) {
        RegisterGameListeners();
        Registered = true;
    }
    // Has to precede building the match, which reads whiteMovesFirst and activeRuleSet from this
    // data.
    rules::RulesData::Instance().UpdateToCurrentRuleSet();
    const settings::Storage& storage = settings::Storage::Instance();
    rules::Checkers::EmptyMoveCounterLimit = storage.EmptyMoveLimit();

    const std::string player2 = GetLocalPlayerName();

    RunningAnimationTime = 0.0f;
    gameMenuExited = false;
    matchEnd.gameEnded = false;
    HasHighlight = false;
    matchEnd.IsTimeout = false;
    matchEnd.IsLeaver = false;
    computer.GameBot.reset();
    matchEnd.LastLeaver = Players::None;
    // Both this and the empty GameInstance below are needed for a fresh start: with a decided
    // winner left over, UpdateGame would return at its end-of-match check and no new match would
    // be created.
    winner = rules::GameEnd::Running;
    GameInstance.reset();
    kings.clear();
    // A timeout bot counts as local even if the match service reports an active match, so its
    // moves come from AIAction. The names, avatars, timer and save rules below depend on this
    // flag.
    IsMultiplayer = !IsTimeoutBot && services_.match->IsMatchActive();
    IsFriendMatch = services_.match->IsFriendGame();

    if (IsMultiplayer) {
        SendUiEvent("MultiplayerGameActive");
        namePlayer1 = GetOpponentName();
        // Online matches share the PvC mode. UpdateGame tells them apart by IsMultiplayer and
        // starts no computer move on the turn of Player1.
        GameModeSetting = GameModes::PvC;
        MultiplayerInputBlock = false;
        if (screen) {
            screen->SetMultiplayer();
            screen->SetNamePlayer1(namePlayer1);
            screen->SetNamePlayer2(player2);
            ShowColour(*screen, services_.match->LocalPlayerStarted() ? ColorSelectionTypes::White
                                                                      : ColorSelectionTypes::Black);
        }
    } else {
        // The bot is presented like an online opponent, with the same UI event and the multiplayer
        // screen, while IsMultiplayer stays false.
        if (IsTimeoutBot) {
            SendUiEvent("MultiplayerGameActive");
            GameModeSetting = GameModes::PvC;
        } else {
            SendUiEvent("SingleplayerGameActive");
            services_.version->UpdateVersion(AIDifficulty);
        }
        // This call also stores the name in namePlayer1 when the difficulty matches a known level.
        const std::string name = GetNameForAiDifficulty();
        if (screen) {
            if (IsTimeoutBot)
                screen->SetMultiplayer();
            screen->SetNamePlayer1(name);
            screen->SetNamePlayer2(player2);
            ShowColour(*screen, GetColorSelection());
        }
    }
    if (screen) {
        // GetOpponentAvatar reads IsMultiplayer, so this comes after the mode has been decided.
        screen->SetAvatarPlayer1(GetOpponentAvatar());
        screen->SetAvatarPlayer2(services_.account->AvatarSelection());
    }
    services_.sdk->LogGameEvent("game_start", AIDifficulty, CurrentSetup());
    services_.sdk->ShowBanner();
}

std::string GameMode::GetOpponentName() const {
    const std::string name = services_.match->EnemyName();
    return name.empty() ? services_.texts->GetLocalizedValue("game_player_opponent") : name;
}

std::string GameMode::GetLocalPlayerName() const {
    const std::string name = services_.account->DisplayName();
    return name.empty() ? services_.texts->GetLocalizedValue("game_player_default_name") : name;
}

// The bot is tested first because its avatar is in its own configuration. An online opponent gives
// an empty string, and a computer opponent gives the number set for the current difficulty as
// text.
std::string GameMode::GetOpponentAvatar() const {
    if (IsTimeoutBot)
        return computer.BotConfig.avatarSelection;
    if (IsMultiplayer)
        return {};
    return std::to_string(
        settings::Storage::Instance().GetAvatarSelectionForDifficulty(AIDifficulty));
}

// Returns the opponent's label and updates namePlayer1 on the way. For a bot the existing name is
// kept. A difficulty equal to none of the three levels leaves the previous name in place rather
// than returning an empty one.
std::string GameMode::GetNameForAiDifficulty() {
    if (IsTimeoutBot)
        return namePlayer1;
    const settings::Storage& storage = settings::Storage::Instance();
    const char* key = AIDifficulty == storage.DifficultyEasy()     ? "difficulty_easy_name"
                      : AIDifficulty == storage.DifficultyNormal() ? "difficulty_normal_name"
                      : AIDifficulty == storage.DifficultyHard()   ? "difficulty_hard_name"
                                                                   : nullptr;
    if (key)
        namePlayer1 = services_.texts->GetLocalizedValue(key);
    return namePlayer1;
}

// lastTurn is emptied when a match is set up, so a resumed match would look untouched until its
// next move. resumedMatch_ makes it count as played from the start.
bool GameMode::HasMovesInMatch() const {
    return GameInstance && winner == rules::GameEnd::Running &&
           (resumedMatch_ || !lastTurn.path.empty());
}

// Creates the match in one of two ways: LoadGameState builds it from the saved game, or the branch
// below sets up a fresh board. Everything after the branch is shared and relies on GameInstance
// being set. The saved game is deleted only after the resumed match is in place.
void GameMode::InitiateNewGameInstance() {
    const bool resumed = LoadGameState();
    resumedMatch_ = resumed;
    lastTurn = {};
    if (resumed) {
        ShowCaptureCounts();
        if (GameScreenView* screen = GameScreen()) {
            // The saved match brings its own difficulty and colour.
            screen->SetNamePlayer1(GetNameForAiDifficulty());
            screen->SetAvatarPlayer1(GetOpponentAvatar());
            ShowColour(*screen, GetColorSelection());
        }
    } else {
        Players start = Players::Player2;
        const bool whiteFirst = rules::RulesData::Instance().Active().whiteMovesFirst;
        if (IsMultiplayer) {
            // An online match may have been told who starts; without that, Player2 opens. The
            // value is used for one match and then cleared, so it cannot carry over into the next.
            start = ForcedStarter == Players::None ? Players::Player2 : ForcedStarter;
            // The opponent starts, so the local player has the colour that moves second.
            if (ForcedStarter == Players::Player1)
                settings::Storage::SetColorSelectionCurrent(
                    whiteFirst ? ColorSelectionTypes::Black : ColorSelectionTypes::White);
            ForcedStarter = Players::None;
        } else {
            // The local player (Player2) starts when playing the colour that moves first.
            const bool white = GetColorSelection() == ColorSelectionTypes::White;
            // Comparing the two flags covers both rule sets. With white moving first, a local
            // White gives true == true and Player2 starts, while a local Black gives Player1. With
            // black moving first, a local Black gives false == false and Player2 starts.
            start = (white == whiteFirst) ? Players::Player2 : Players::Player1;
        }
        // Comes after the start has been settled, because a forced starter may just have changed
        // the stored colour.
        ApplyTokenColors(GetColorSelection());
        const std::vector<rules::BoardSlot> slots = LinkTokensToSlots();
        // Puts the tokens on the squares they were linked to, so the picture agrees with the slots
        // handed to the rules.
        for (TokenSlot* slot : AllTokenSlots())
            if (Token* token = slot->TokenRef.Get())
                token->Object().SetPosition(slot->Object().Position());
        GameInstance = std::make_unique<rules::Checkers>(start, slots, true, std::nullopt);
        tally.TokenCaptureCountPlayerBlack = 0;
        tally.TokenCaptureCountPlayerWhite = 0;
    }
    // Computer and bot matches need a controller, online ones do not. The profile is taken here
    // because LoadGameState may have replaced AIDifficulty with the saved one.
    if (!IsMultiplayer) {
        computer.GameBot = std::make_unique<ai::AIController>();
        ai::AIController::ActiveConfig =
            ai::AIController::ProfileForDifficulty(AIDifficulty, settings::Storage::Instance());
    }
    winner = rules::GameEnd::Running;
    computer.RunningAIAction = false;
    // Makes the next SwitchLayerOrderForPlayers treat the opening side as a new turn, which sets
    // the token order and info bubbles for it.
    PlayerChanged = true;
    tally.RoundsCountPlayer = 0;
    ShowDrawPopup = false;
    isMulticapture = false;
    lastActivePlayer = GameInstance->GetActivePlayer();
    services_.sound->Play(SessionSound::GameStart);

    if (GameModeSetting == GameModes::PvP) {
        HighlightsForActivePlayer();
        HasHighlight = true;
    }
    // A match resumed in the middle of a capture already has a selection. Its highlights are
    // restored here because no selectToken event is raised by this code for it, and HighlightTemp
    // lets the turn's end remove them.
    if (const auto selection = GameInstance->GetSelection())
        if (Token* token = TryToGetTokenComponentOnPosition(selection->PosX, selection->PosY)) {
            HighlightTemp = token->Handle<Token>();
            if (GameInstance->GetActivePlayer() == Players::Player2)
                services_.board->HighlightSelectedToken(&token->Object());
            HighlightNextPossibleMoveTargets(*token);
        }

    // UpdateGame counts this down before it touches the new match, so neither side moves during
    // the opening.
    RunningAnimationTime =
        GetColorSelection() == ColorSelectionTypes::Black ? kStartWaitBlack : kStartWaitWhite;
    if (!IsSinglePlayer()) {
        if (Timer)
            Timer->Start(RunningAnimationTime);
        StartRoutine(RaiseGameActionStart(RunningAnimationTime));
    }
    // A saved game can be continued once: both the copy in memory and the file go now that the
    // match is running.
    if (resumed) {
        saved.LastGame.reset();
        DeleteSaveGame(saved.path);
    }
    // A take-back also arrives as a resumed match, and the deletion above has just removed its
    // save. Writing it again keeps the position; the exchange clears the flag so that later
    // matches are not saved here.
    if (std::exchange(takenBack_, false))
        SaveGameState();
    // A new match opens with the colour that moves first, which tells an online match's colours;
    // a continued one brings its colour.
    const bool localWhite = resumed ? GetColorSelection() == ColorSelectionTypes::White
                                    : (GameInstance->GetActivePlayer() == Players::Player2) ==
                                          rules::RulesData::Instance().Active().whiteMovesFirst;
    // If Player2 opens a new match and white moves first, localWhite is true. If Player1 opens
    // under the same rules, it is false.
    if (GameScreenView* screen = GameScreen())
        screen->ShowCoordinates(localWhite);
    // Recording starts from the finished position, so turns added by the player-switch handler and
    // later take-backs have a base board to refer to.
    recorder_.Start(GameInstance->GetBoard(), GameInstance->GetActivePlayer(),
                    rules::RulesData::Instance().activeRuleSet, localWhite);
    engine::Log::Info(std::string("[GameMode] Match started, ") +
                      rules::PlayerName(GameInstance->GetActivePlayer()) + " to move");
}

// A coroutine: it suspends for the given seconds and then raises the event, leaving the caller
// free to finish the set-up.
engine::Routine GameMode::RaiseGameActionStart(float wait) {
    co_await engine::WaitSeconds{wait};
    GameActionStart.Raise();
}

// One step per frame, tested in a fixed order: waiting, match decided, no match yet, match
// running. Each of the first three returns early, so the turn logic below can rely on a live
// GameInstance and an undecided winner.
void GameMode::UpdateGame(bool firstTime) {
    if (firstTime)
        EnterGameScreen();
    if (RunningAnimationTime > 0.0f) {
        // With 0.010 seconds left and a frame of 0.016, the result is -0.006; the step then sets
        // it to zero and continues in this same frame.
        RunningAnimationTime -= engine::Runtime::Current().DeltaTime();
        if (RunningAnimationTime > 0.0f)
            return;
        // What is left of the last frame must not shorten the next animation.
        RunningAnimationTime = 0.0f;
    }
    if (winner != rules::GameEnd::Running) {
        // ProcessEndGame needs the instance, so it is released afterwards. Its absence keeps the
        // end from being processed again on later frames, while the decided winner keeps a new
        // match from being created.
        if (GameInstance) {
            ProcessEndGame();
            GameInstance.reset();
        }
        return;
    }
    if (!GameInstance) {
        // Returning straight after creation lets the opening wait set there take effect from the
        // next frame.
        InitiateNewGameInstance();
        return;
    }
    SwitchLayerOrderForPlayers();
    // The local side's winning step leaves the turn with the side that lost: the match ends
    // before the computer is asked for a move it does not have.
    if (GameInstance->GetWinner() != rules::GameEnd::Running) {
        // Only noted here; the check near the top of this method finishes the match on a following
        // frame.
        winner = GameInstance->GetWinner();
        return;
    }
    const Players active = GameInstance->GetActivePlayer();
    if (GameModeSetting == GameModes::PvC) {
        if (active == Players::Player1) {
            // RunningAIAction is set before the call so that the following frames do not request a
            // second move while one is in progress. An online opponent's move is not computed
            // here.
            if (!computer.RunningAIAction && !IsMultiplayer) {
                computer.RunningAIAction = true;
                AIAction();
            }
            return;
        }
        if (active == Players::Player2) {
            const settings::Storage& storage = settings::Storage::Instance();
            // The offer is made once per match: ShowDrawPopup is set with it and cleared when the
            // next match is created. Play goes on behind it, and accepting leads to
            // ForceDrawEnding.
            if (GameInstance->GetEmptyDrawMoveCounter() >= storage.EmptyMoveDrawLimit() &&
                !ShowDrawPopup && !IsMultiplayer) {
                ShowDrawPopup = true;
                services_.matchPopups->ShowDrawPopup(GameInstance->GetEmptyMoveCounter(),
                                                     [this] { ForceDrawEnding(); });
            }
            // With this set, the local side is played by AIAction too, under the same guard as
            // Player1.
            if (AutoPlayLocal) {
                if (!computer.RunningAIAction) {
                    computer.RunningAIAction = true;
                    AIAction();
                }
                return;
            }
        }
    } else if (GameModeSetting != GameModes::PvP) {
        // In modes other than PvC and PvP the step does no more than follow the result of the
        // rules.
        winner = GameInstance->GetWinner();
        return;
    }
    if (!HasHighlight) {
        HighlightsForActivePlayer();
        HasHighlight = true;
    }
    winner = GameInstance->GetWinner();
}

// Does its work once per turn: PlayerChanged asks for it and is cleared at the end. Tokens of the
// side to move get sorting order 1 and the others 0.
void GameMode::SwitchLayerOrderForPlayers() {
    if (!PlayerChanged || !GameInstance)
        return;
    const Players active = GameInstance->GetActivePlayer();
    for (Token* token : AllTokens())
        token->Object().SetSortingOrder(token->Owner == active ? 1 : 0);
    services_.board->UpdateInfoBubbles(GameInstance->HasMandatoryCapture(), active,
                                       GameInstance->GetEmptyMoveCounter());
    PlayerChanged = false;
    // Restarts the deadline for the side now to move, this time without the opening wait.
    if (!IsSinglePlayer() && Timer)
        Timer->Start(0.0f);
}

// Finishes the match at once instead of waiting for UpdateGame. With the winner set and the
// instance gone, the next frame finds nothing left to process.
void GameMode::ForceDrawEnding() {
    // The offer may be taken after the match was already decided or left.
    if (!GameInstance || winner != rules::GameEnd::Running)
        return;
    winner = rules::GameEnd::Draw;
    StopTimer();
    ProcessEndGame();
    GameInstance.reset();
}

// Leaves at once from a result or a single-player match. Otherwise the player would give up a
// running match, so a warning is shown and ConfirmLeave does the rest.
void GameMode::ActionGoHome(bool IsResult) {
    if (IsResult || IsSinglePlayer()) {
        services_.sdk->ShowInterstitial();
        CancelSearch();
        computer.RunningAIAction = false;
        // Must come before the resets below. SaveGameState refuses online and bot matches by
        // IsMultiplayer and IsTimeoutBot and needs GameInstance, so clearing those first would
        // defeat its checks.
        SaveGameState();
        GameStop.Raise();
        StopTimer();
        IsMultiplayer = false;
        GameInstance.reset();
        IsTimeoutBot = false;
        if (GameControl)
            GameControl->LoadState(States::MainMenu);
        return;
    }
    if (winner != rules::GameEnd::Running)
        return;
    engine::SceneObject* popup = services_.matchPopups->ShowLeaveWarning();
    if (!popup) {
        engine::Log::Error("Failed to create popup -> skip it");
        // Without a popup there is nothing to confirm, so leaving takes effect immediately: the
        // opponent is told if the online match is still active, and Player1 is recorded as winner.
        StopTimer();
        if (IsMultiplayer && services_.match->IsMatchActive())
            services_.match->SendLeave(false);
        matchEnd.persistentWinner = winner = rules::GameEnd::Player1Wins;
        return;
    }
    // Kept so that CloseMenuOnEnd can remove the warning if the match ends while it is open.
    LeavingMatch = popup->Handle();
    engine::SceneObject* confirm = popup->FindChild(kLeaveConfirmButton);
    if (auto* button = confirm ? confirm->GetComponent<engine::Button>() : nullptr)
        leaveConfirm_ = button->onClick.Subscribe([this] { ConfirmLeave(); });
    else
        engine::Log::Error(std::string("[GameMode] Leave warning without ") + kLeaveConfirmButton);
}

// Gives the match to Player1 and marks Player2 as the leaver. The end itself is processed by
// UpdateGame, which sees the decided winner.
void GameMode::ConfirmLeave() {
    leaveConfirm_.Reset();
    // The match can end while the warning is open, and a late confirmation must not replace that
    // result.
    if (!GameInstance || winner != rules::GameEnd::Running)
        return;
    StopTimer();
    // A bot match skips this message, since there is no online opponent to tell.
    if (IsMultiplayer && services_.match->IsMatchActive())
        services_.match->SendLeave(false);
    matchEnd.persistentWinner = winner = rules::GameEnd::Player1Wins;
    matchEnd.LastLeaver = Players::Player2;
    services_.sdk->ShowInterstitial();
}

void GameMode::CloseMenuOnEnd() {
    if (!IsMultiplayer)
        return;
    // The handle gives null if the popup is already gone, in which case only the stored references
    // are cleared.
    if (engine::SceneObject* popup = LeavingMatch.Get())
        engine::Destroy(*popup);
    LeavingMatch.Reset();
    leaveConfirm_.Reset();
}

// The opponent's id is stored before leaving; UpdateMainMenu picks it up and sends the invitation
// from the menu.
void GameMode::ActionRematch() {
    RematchID = services_.match->EnemyPlayFabId();
    ActionGoHome(true);
}

// Goes back to the menu with a request attached: UpdateMainMenu sees RestartMatchmaking and starts
// the search there.
void GameMode::ActionMatchmaking() {
    RestartMatchmaking = true;
    IsMultiplayer = false;
    GameInstance.reset();
    IsTimeoutBot = false;
    if (GameControl)
        GameControl->LoadState(States::MainMenu);
}

}  // namespace session
