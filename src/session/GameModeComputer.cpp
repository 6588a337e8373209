// The computer's turns, the turn timer's reactions, opponents who leave or time out, and the
// start of a match against an online bot.
#include <climits>
#include <memory>
#include <stdexcept>

#include "ai/BotSelection.h"
#include "ai/SearchTask.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/ui/UiEvents.h"
#include "session/BoardObjects.h"
#include "session/GameMode.h"
#include "session/RoundTimer.h"

namespace session {
namespace {

using rules::Coords;
using rules::Players;

// Thinking pauses in milliseconds: 0.1 to 1 second for the offline computer, 4 to 14 seconds for
// the online bot.
constexpr int kComputerDelayMin = 100;
constexpr int kComputerDelayMax = 1000;
constexpr int kBotDelayMin = 4000;
constexpr int kBotDelayMax = 14000;
// Seconds before the bot match is prepared; with the spread added the wait lies between 2.3 and
// about 3.9 seconds.
constexpr double kBotStartWaitMin = 2.3;
constexpr int kBotStartWaitSpreadMs = 1600;
constexpr double kBotLoadingWait = 3.0;
constexpr double kTimeoutClaimPause = 3.0;

// The search scores every position for Player1. For the local side the board is turned round
// and the sides swapped, so the same search plays Player2's moves as well.
Coords Turned(Coords c) {
    // A half turn of the board with coordinates from 1 to 8: (3, 6) becomes (6, 3), and turning
    // that again gives (3, 6). The same function therefore also brings a found move back to the
    // real board.
    return {9 - c.X, 9 - c.Y};
}

rules::Board Turned(const rules::Board& board) {
    rules::Board turned;
    for (int32_t x = 1; x <= 8; ++x)
        for (int32_t y = 1; y <= 8; ++y)
            if (auto token = board.At(x, y); token && !token->IsEmpty()) {
                // The owner is swapped together with the square, so that the position means the
                // same for the other side. Rank and state stay as they are.
                const Coords at = Turned(token->Position());
                turned.Set({at.X, at.Y, rules::Opponent(token->Owner), token->Rank, token->State});
            }
    return turned;
}

// Meant for a match with Player2 on turn: after the swap the side to move is Player1, which is why
// both branches name Player1 as the active player.
rules::Checkers TurnedMatch(const rules::Checkers& match) {
    const rules::Board board = Turned(match.GetBoard());
    // A selection stands for a capture in progress. The copy must resume with that very token, or
    // the search could offer a move of another one.
    if (const auto selection = match.GetSelection()) {
        const Coords at = Turned(selection->Position());
        return rules::Checkers::ResumeCapture(
            Players::Player1, board,
            rules::TokenData(at.X, at.Y, Players::Player1, selection->Rank, selection->State),
            match.GetLimits());
    }
    return rules::Checkers(Players::Player1, board, false, std::nullopt, match.GetLimits());
}

}  // namespace

void GameMode::AIAction() {
    // A search identity still set means a turn was not finished properly and is logged. A task
    // left over from Cancel has its identity already at 0 and is cleared without a message.
    if (computer.SearchId() != 0 || computer.AITask.Id() != 0) {
        if (computer.SearchId() != 0)
            engine::Log::Error("AITask wasnt cleared correctly");
        CancelSearch();
    }
    StartSearch();
}

// Prepares the position on the calling thread, lets a background task search it, and hands the
// answer to ExecuteAIDelayed. The task gets its own controller and random source, so it shares
// neither with the running match.
void GameMode::StartSearch() {
    if (!GameInstance)
        return;
    // The root is filled here, on the main thread; from now on the task owns its controller.
    const bool turned = GameInstance->GetActivePlayer() == Players::Player2;
    std::unique_ptr<ai::AIController> controller;
    if (turned) {
        controller = std::make_unique<ai::AIController>();
        controller->PrepareRoot(TurnedMatch(*GameInstance));
    } else {
        // The kept controller is moved into the task and GameBot is empty during the search; the
        // answer brings it back. Code running meanwhile has to allow for a null GameBot.
        controller =
            computer.GameBot ? std::move(computer.GameBot) : std::make_unique<ai::AIController>();
        controller->PrepareRoot(*GameInstance);
    }
    const int32_t depth = AIDifficulty;
    // Only a seed is drawn from the shared source, here and not in the task: two threads never use
    // the same generator, and a seeded run stays repeatable.
    ai::RandomSource random =
        ai::MakeRandomSource(static_cast<uint32_t>(computer.random(0, INT32_MAX)));
    computer.AITask = engine::BackgroundTask::Start(
        [controller = std::move(controller), depth,
         random = std::move(random)](std::stop_token stop) mutable {
            return std::make_shared<ai::SearchOutcome>(
                ai::SearchAndChoose(std::move(controller), depth, stop, std::move(random)));
        },
        [this, turned](engine::TaskId id, std::shared_ptr<ai::SearchOutcome> outcome) {
            // After Cancel or a newer search the identity differs; the late answer is dropped
            // together with its controller.
            if (!computer.IsCurrent(id) || !outcome)
                return;
            // A controller from a turned search is not kept, since its tree shows the board with
            // the sides swapped.
            if (!turned && outcome->controller)
                computer.GameBot = std::move(outcome->controller);
            std::optional<ai::AIMove> move = outcome->move;
            // The search answered in turned coordinates: a move from (6, 3) to (5, 4) is played
            // from (3, 6) to (4, 5).
            if (turned && move)
                move = ai::AIMove{Turned(move->origin), Turned(move->target)};
            StartRoutine(ExecuteAIDelayed(id, move));
        });
    // Has to follow the assignment, as it reads the identity from AITask. Without it IsCurrent
    // would reject the answer.
    computer.Started();
}

engine::Routine GameMode::ExecuteAIDelayed(engine::TaskId id, std::optional<ai::AIMove> Child) {
    if (!computer.IsCurrent(id))
        co_return;
    // A continuing multiple capture plays on without a pause.
    if (GameInstance && !GameInstance->HasSelection()) {
        const int32_t ms = IsTimeoutBot ? computer.random(kBotDelayMin, kBotDelayMax)
                                        : computer.random(kComputerDelayMin, kComputerDelayMax);
        engine::Log::Info("AI waits: " + std::to_string(ms) + "ms");
        // Divided as floating point, so 250 ms give 0.25 s instead of 0.
        co_await engine::WaitSeconds{ms / 1000.0};
        // A new match or leaving the match meanwhile makes this move stale.
        if (!computer.IsCurrent(id))
            co_return;
    }
    // The winner is read here only after a successful move; FinishFailedComputerTurn has already
    // read it when it passed the turn.
    if (AIActionValidation(Child) && GameInstance)
        winner = GameInstance->GetWinner();
    computer.Finished();
    engine::Log::Info("ai calculation: end");
}

// Ends a turn whose move could not be carried out: the marks are removed, the rules pass the turn
// to the other side, and the usual player change follows. The match goes on instead of waiting for
// a move that will not come.
void GameMode::FinishFailedComputerTurn() {
    if (!GameInstance)
        return;
    // Taken before PassTurn, which changes the active player.
    const Players next = rules::Opponent(GameInstance->GetActivePlayer());
    Token* selected = HighlightTemp.Get();
    services_.board->UnHighlightSelectedTokens(selected ? &selected->Object() : nullptr);
    services_.board->UnHighlightNextPossibleMovesTargets();
    GameInstance->PassTurn(next);
    // The tree no longer shows the position the turn left behind.
    if (computer.GameBot)
        computer.GameBot->Reset();
    isMulticapture = false;
    // The flags describe a finished turn and are set before SwitchPlayer, in the same way as after
    // a regular move.
    PlayerChanged = true;
    HasHighlight = false;
    SwitchPlayer();
    winner = GameInstance->GetWinner();
}

// Plays a found move first in the rules and then on the visible board, checking each step. A
// failed step logs its reason, passes the turn through FinishFailedComputerTurn and gives false.
// In a multiple capture each call plays one jump, and the turn is switched only after the last.
bool GameMode::AIActionValidation(const std::optional<ai::AIMove>& Child) {
    if (!GameInstance)
        return false;
    const auto fail = [this](const char* line) {
        engine::Log::Error(line);
        FinishFailedComputerTurn();
        return false;
    };
    if (!Child)
        return fail("[GameMode] Move not found");
    const Players mover = GameInstance->GetActivePlayer();
    // Online the local side's steps must reach the opponent, so they go the way of taps.
    if (IsMultiplayer && mover == Players::Player2)
        return PlayLocalByTaps(*Child);
    const Coords origin = Child->origin;
    const Coords target = Child->target;
    // During a multiple capture the rules already hold the token, so the move has to start from
    // its square; otherwise the token is selected now.
    if (const auto selection = GameInstance->GetSelection()) {
        if (selection->Position() != origin)
            return fail("[GameMode][AI] multi capture selection is wrong - desync ?");
    } else if (!GameInstance->DoSelect(origin)) {
        return fail("[GameMode][AI] invalid selection");
    }
    Token* token = TryToGetTokenComponentOnPosition(origin.X, origin.Y);
    if (!token)
        return fail("[GameMode][AI] token on board could not be found after selection");
    InvokeSelectToken(*token);
    // Remembered before the move, because a promotion shows only as a difference between the rank
    // before and after it.
    const rules::Promotions rank =
        GameInstance->GetSelection() ? GameInstance->GetSelection()->Rank : token->State;
    // The rules decide first; the token object is moved only when they accept the target, so a
    // refused move leaves the visible board as it was.
    const auto moved = GameInstance->DoAction(target.X, target.Y);
    if (!moved)
        return fail("[GameMode][AI] invalid action e");
    if (!MoveTokenObjectToNewTokenSlot(*token, target.X, target.Y))
        return fail("[GameMode][AI] tokenslot on board could not be found after action");
    InvokeMoveToken(*token);
    if (moved->Rank != rank) {
        token->State = moved->Rank;
        CheckForPromotion(target.X, target.Y);
    }
    // Keeps the search tree in step with the board. GameBot can be empty here, for instance when
    // the move came from a turned search without an earlier tree.
    if (GameInstance->GetWinner() == rules::GameEnd::Running && computer.GameBot)
        computer.GameBot->MoveTreeForward(origin.X, origin.Y, target.X, target.Y);
    // No selection left, or another active player, means the turn is over. If the same token can
    // capture again, neither holds and the turn stays open.
    if (!GameInstance->HasSelection() || GameInstance->GetActivePlayer() != mover) {
        isMulticapture = false;
        PlayerChanged = true;
        SwitchPlayer();
        // Saved here only after a turn of Player2, the local side.
        if (mover == Players::Player2)
            SaveGameState();
    }
    return true;
}

// Sends the move through HandleInput, first the token and then the square. Unlike the other
// failures of a computer move, a failure here only gives false and does not pass the turn.
bool GameMode::PlayLocalByTaps(const ai::AIMove& move) {
    Token* token = TryToGetTokenComponentOnPosition(move.origin.X, move.origin.Y);
    TokenSlot* slot = TryToGetTokenSlotComponentOnPosition(move.target.X, move.target.Y);
    if (!token || !slot) {
        engine::Log::Error("[GameMode][AI] no token or square for the local move");
        return false;
    }
    // In a continuing capture the token is still selected, so only the target needs a tap.
    if (!GameInstance->HasSelection())
        HandleInput(token->Object());
    // HandleInput reports nothing back, so the selection is read again to see whether the tap took
    // effect.
    const auto selection = GameInstance ? GameInstance->GetSelection() : std::nullopt;
    if (!selection || selection->Position() != move.origin) {
        engine::Log::Error("[GameMode][AI] the local move's token could not be selected");
        return false;
    }
    HandleInput(slot->Object());
    // The token stands on the target only if the second tap was accepted as a move.
    return token->Position() == move.target;
}

// Searches one level deep on the calling thread with a controller of its own, so the move is
// played before this returns and the kept tree is not used for the search. The empty stop token
// never requests a stop.
void GameMode::AiPlaySingleMove() {
    engine::Log::Info("Let the ai do my turn");
    if (!GameInstance)
        return;
    ai::AIController single;
    single.PrepareRoot(*GameInstance);
    single.Calculate(1, std::stop_token{});
    AIActionValidation(single.ChooseBestMove());
}

void GameMode::TimerOnChange(TimerStates Status) {
    const Players active = GameInstance ? GameInstance->GetActivePlayer() : Players::None;
    engine::Log::Info(std::string("Timer changed for ") + rules::PlayerName(active) + " -> " +
                      TimerStateName(Status));
    if (IsSinglePlayer())
        return;
    // The answer to the claim is awaited only when Player1, the online opponent, ran out of time.
    // For the local side the claim is sent without listening.
    if (Status == TimerStates::Expired) {
        // Only an online opponent has a match service that can confirm the time-out.
        if (IsMultiplayer)
            ClaimTimeout(active == Players::Player1);
    } else if (Status == TimerStates::WarningLast && active == Players::Player2) {
        // The local side's last warning already decides the match here: input is blocked and the
        // opponent wins, without waiting for the service to answer.
        MultiplayerInputBlock = true;
        services_.board->UnHighlightTokensValidForSelection();
        HasHighlight = false;
        winner = rules::GameEnd::Player1Wins;
        engine::Log::Info("Timeout -> game end");
        OnPlayerTimeout(Players::Player2);
    }
}

void GameMode::TimerOnOnTimeChange(std::optional<float> Progress) {
    GameScreenView* screen = GameScreen();
    if (!screen || !GameInstance)
        return;
    const Players active = GameInstance->GetActivePlayer();
    // Progress is the share of time used up and the display shows what is left: 0.25 gives 0.75.
    // Without a value the display only changes to the active side.
    if (Progress)
        screen->SetTimerProgress(active, 1.0f - *Progress);
    else
        screen->ShowTimerOf(active);
}

void GameMode::OnPlayerTimeout(Players TimeoutPlayer) {
    if (IsSinglePlayer())
        return;
    const char* popup = TimeoutPlayer == Players::Player2 ? "PlayerTimeout" : "OpponentTimeout";
    // The time-out is noted and logged only if the popup was really shown.
    if (services_.matchPopups->ShowPopup(popup)) {
        matchEnd.IsTimeout = true;
        services_.sdk->LogGenericEvent("matchmaking_timeout");
    }
}

void GameMode::ClaimTimeout(bool listen) {
    // Subscribes only when the claim could be sent, so timeoutSubmitted_ being set means that an
    // answer is still awaited.
    if (services_.match->SendTimeout() && listen)
        timeoutSubmitted_ = services_.match->OnTimeoutSubmitted().Subscribe(
            [this](bool result) { OnTimeoutSubmission(result); });
}

bool GameMode::OpponentOnTurnOnline() const {
    return IsMultiplayer && GameInstance && winner == rules::GameEnd::Running &&
           GameInstance->GetActivePlayer() == Players::Player1 && services_.match->IsMatchActive();
}

void GameMode::OnTimeoutSubmission(bool Result) {
    // Released first, because ClaimTimeoutAgain sends a new claim only while no answer is awaited.
    timeoutSubmitted_.Reset();
    engine::Log::Info(std::string("Timeout done -> ") + (Result ? "True" : "False"));
    if (Result) {
        winner = rules::GameEnd::Player2Wins;
        OnPlayerTimeout(Players::Player1);
        return;
    }
    // The server's clock runs a little behind ours: the claim comes again until it holds or the
    // opponent moves, so the match never stays stuck on an opponent who is gone.
    if (OpponentOnTurnOnline())
        StartRoutine(ClaimTimeoutAgain(tally.RoundsCountPlayer));
}

engine::Routine GameMode::ClaimTimeoutAgain(int32_t turn) {
    engine::Log::Info("Timeout claim refused -> claim again in 3 s");
    co_await engine::WaitSeconds{kTimeoutClaimPause};
    // The round count tells one turn from the next: if it was 7 at the refusal and is 8 after the
    // pause, the opponent has moved and the old claim is dropped.
    if (OpponentOnTurnOnline() && turn == tally.RoundsCountPlayer && !timeoutSubmitted_)
        ClaimTimeout(true);
}

void GameMode::ActionDone(bool Result) {
    actionSubmitted_.Reset();
    if (!Result) {
        // The match service already closed the match: the opponent ran out of time.
        winner = rules::GameEnd::Player2Wins;
        OnPlayerTimeout(Players::Player1);
    }
}

void GameMode::OnPlayerLeft(Players Leaver) {
    // Someone leaving after the match is decided changes nothing, so the popup of the real ending
    // stays valid.
    if (IsSinglePlayer() || winner != rules::GameEnd::Running)
        return;
    matchEnd.LastLeaver = Leaver;
    matchEnd.IsLeaver = true;
    // When the local side counts as the leaver, it gets the same popup and handling as for its own
    // time-out.
    if (Leaver == Players::Player2) {
        OnPlayerTimeout(Players::Player2);
    } else if (services_.matchPopups->ShowPopup("OpponentLeft")) {
        services_.sdk->LogGenericEvent("matchmaking_playerleft");
    }
}

void GameMode::MatchmakingChanged(MatchmakingStates state) {
    MatchPopups& popups = *services_.matchPopups;
    switch (state) {
        case MatchmakingStates::Searching:
            popups.SetMatchmakingEvent("MatchSearch");
            break;
        case MatchmakingStates::Found:
        case MatchmakingStates::StopFailed:
            popups.SetMatchmakingEvent("MatchFound");
            break;
        case MatchmakingStates::Timout:
            // No opponent was found in time: the popup gets the same event as for a found match,
            // and the routine prepares a bot to play against.
            popups.SetMatchmakingEvent("MatchFound");
            StartRoutine(StartDelayedOnlineBotGame());
            break;
        case MatchmakingStates::Failed:
            popups.ShowPopup("NoConnection");
            popups.HideMatchmaking();
            break;
        case MatchmakingStates::Aboard:
            popups.HideMatchmaking();
            break;
        default:
            break;
    }
}

// Sets up a bot as the opponent and then starts a normal new game. IsTimeoutBot is set first after
// the wait, and the name, difficulty and profile all come from one persona before
// ActionStartNewGame is called.
engine::Routine GameMode::StartDelayedOnlineBotGame() {
    co_await engine::WaitSeconds{kBotStartWaitMin +
                                 computer.random(0, kBotStartWaitSpreadMs) / 1000.0};
    IsTimeoutBot = true;
    settings::Storage::SetColorSelectionCurrent(computer.random(0, 1) == 1
                                                    ? settings::ColorSelectionTypes::White
                                                    : settings::ColorSelectionTypes::Black);
    computer.BotConfig = ai::BotSelection::GetBotConfig(computer.random);
    namePlayer1 = computer.BotConfig.Name;
    try {
        // A persona naming an unknown difficulty must not end the routine, so the normal level
        // takes its place.
        AIDifficulty = settings::Storage::Instance().GetDifficulty(computer.BotConfig.Difficulty);
    } catch (const std::out_of_range& ex) {
        engine::Log::Error(std::string("[GameMode] Bot persona without a difficulty: ") +
                           ex.what());
        AIDifficulty = settings::Storage::Instance().DifficultyNormal();
    }
    // Avatar and badges are handed over under the persona's id before InitEnemy introduces the
    // opponent with the same id.
    services_.score->DirectAvatarUpdate(computer.BotConfig.PlayFabID,
                                        computer.BotConfig.avatarSelection);
    services_.score->DirectBadgeUpdate(computer.BotConfig.PlayFabID,
                                       computer.BotConfig.badgesSelection);
    services_.matchPopups->InitEnemy(computer.BotConfig.PlayFabID, computer.BotConfig.Name);
    engine::Runtime::Current().GetUiEvents().Send("MatchLoading");
    co_await engine::WaitSeconds{kBotLoadingWait};
    ActionStartNewGame();
}

void GameMode::ActionHint() {
    if (!CanHelpPlayer())
        return;
    const settings::Storage& storage = settings::Storage::Instance();
    const int32_t depth = storage.DifficultyHard();
    // The root takes the profile it searches with from the shared one, on this thread.
    const settings::AIConfig playing = ai::AIController::ActiveConfig;
    // The shared profile is exchanged only while the root is prepared. Restoring it earlier would
    // give the hint the match's level; leaving it in place would change the computer's own next
    // search.
    ai::AIController::ActiveConfig = ai::AIController::ProfileForDifficulty(depth, storage);
    auto controller = std::make_unique<ai::AIController>();
    // Hints are for Player2, while the search plays for Player1, so the board is turned here and
    // the answer turned back below.
    controller->PrepareRoot(TurnedMatch(*GameInstance));
    ai::AIController::ActiveConfig = playing;
    // A copy of the position asked about, for ShowHint to compare with the board when the answer
    // arrives.
    const rules::Board asked = GameInstance->GetBoard();
    // Uses hint_ and a controller of its own; the search identity and the tree in computer stay
    // untouched, so a hint cannot be mistaken for a computer move.
    hint_ = engine::BackgroundTask::Start(
        [controller = std::move(controller), depth](std::stop_token stop) {
            controller->Calculate(depth, stop);
            return controller->ChooseBestMove();
        },
        [this, asked](engine::TaskId, std::optional<ai::AIMove> move) {
            if (move)
                ShowHint(asked, ai::AIMove{Turned(move->origin), Turned(move->target)});
        });
}

void GameMode::ShowHint(const rules::Board& asked, const ai::AIMove& move) {
    // A hint for a board the player has moved on from would mislead.
    if (!CanHelpPlayer() || !(GameInstance->GetBoard().Masks() == asked.Masks()))
        return;
    Token* token = TryToGetTokenComponentOnPosition(move.origin.X, move.origin.Y);
    TokenSlot* slot = TryToGetTokenSlotComponentOnPosition(move.target.X, move.target.Y);
    if (!token || !slot)
        return;
    // The targets marked so far are cleared first, otherwise the hinted square would be one among
    // several.
    services_.board->UnHighlightNextPossibleMovesTargets();
    services_.board->HighlightSelectedToken(&token->Object());
    services_.board->HighlightNextPossibleMovesTarget(&slot->Object(), false);
    engine::Log::Info("[GameMode] Hint: " + move.origin.Name() + " -> " + move.target.Name());
}

}  // namespace session
