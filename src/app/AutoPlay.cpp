/*
 * Steers a run by looking at the game's state in each Update: it requests a match in the menu,
 * watches for progress during the game, and reports and goes home from the result. Event callbacks
 * registered in Start leave counts, flags and times behind, and Update acts on them later.
 * One-shot flags keep an action from repeating in each frame while a state lasts. Finish ends the
 * run with an exit code, after which Update does nothing more.
 */
#include "app/AutoPlay.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "engine/PreferenceStore.h"
#include "engine/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Button.h"
#include "rules/Checkers.h"
#include "session/GameController.h"
#include "session/GameMode.h"
#include "settings/PlayerPrefKeys.h"

namespace app {
namespace {

using States = session::GameController::States;

constexpr double kMenuSettleSeconds = 0.7;
constexpr double kResultShownSeconds = 1.0;
// Both markers are negative, which CancelSearchIfDue reads as no timer running. They differ so
// that StartOnlineMatch can tell a search that has not started from one already stopped, and does
// not arm the timer twice.
constexpr double kNotSearched = -1.0;
constexpr double kStopped = -2.0;
constexpr const char* kLeaveConfirmButton = "Container_PopUpPanel/Container_Buttons/Button_Confirm";

const char* WinnerName(rules::GameEnd result) {
    switch (result) {
        case rules::GameEnd::Player1Wins:
            return "Player1";
        case rules::GameEnd::Player2Wins:
            return "Player2";
        case rules::GameEnd::Draw:
            return "Draw";
        case rules::GameEnd::Running:
            break;
    }
    return "None";
}

// The local player is Player2.
const char* OutcomeName(rules::GameEnd result) {
    switch (result) {
        case rules::GameEnd::Player2Wins:
            return "win";
        case rules::GameEnd::Player1Wins:
            return "loss";
        default:
            return "draw";
    }
}

}  // namespace

AutoPlayer::AutoPlayer(AutoPlaySettings settings, bool holdClockForSearch)
    : settings_(settings), holdClock_(holdClockForSearch) {}

void AutoPlayer::Start() {
    if (!settings_.enabled)
        return;
    SubscribeOnline();
    // Log lines come from the search's worker thread as well.
    watch_.emplace([this](engine::LogLevel, std::string_view line) {
        // The callback may run on the worker, so it only sets an atomic flag. Update ends the run
        // from the main thread.
        if (line.find("DESYNC") != std::string_view::npos)
            desync_ = true;
    });
    turnSwitch_ = rules::Checkers::OnPlayerSwitch.Subscribe([this](rules::Players next) {
        ++turns_;
        lastProgress_ = engine::Runtime::Current().Time();
        // The event names the player who moves next, so a switch to Player1 means that the local
        // side has just finished a turn.
        if (next == rules::Players::Player1)
            CountOwnTurn();
    });
}

void AutoPlayer::SubscribeOnline() {
    if (!settings_.online)
        return;
    session::GameMode* mode = session::GameMode::Instance();
    matchmaking_ = mode->Services().match->OnMatchmakingStateChanged().Subscribe(
        [this](session::MatchmakingStates state) {
            // A search that ended without a match is started again from the menu.
            if (state == session::MatchmakingStates::Failed ||
                state == session::MatchmakingStates::Aboard)
                matchRequested_ = false;
        });
}

void AutoPlayer::CountOwnTurn() {
    session::GameMode* mode = session::GameMode::Instance();
    if (!settings_.online || !mode || !mode->IsMultiplayer)
        return;
    ++ownTurns_;
    // With a value of 3, the third finished turn switches the local computer player off and the
    // match is left waiting on this side. StartMatch switches it on again.
    if (settings_.stopAfter && ownTurns_ >= *settings_.stopAfter)
        mode->AutoPlayLocal = false;
    if (settings_.leaveAfter && ownTurns_ >= *settings_.leaveAfter)
        leaveDue_ = true;
}

// Leaves as a player would, on its next turn (so that the opponent's last turn was taken):
// home, then the warning's confirm button.
void AutoPlayer::LeaveIfDue() {
    session::GameMode* mode = session::GameMode::Instance();
    if (!leaveDue_ || mode->RunningAnimationTime > 0.0f || !mode->GameInstance ||
        mode->GameInstance->GetActivePlayer() != rules::Players::Player2)
        return;
    // Cleared before acting, so the leave is tried once for each time it falls due.
    leaveDue_ = false;
    mode->ActionGoHome(false);
    engine::SceneObject* popup = mode->LeavingMatch.Get();
    engine::SceneObject* confirm = popup ? popup->FindChild(kLeaveConfirmButton) : nullptr;
    if (auto* button = confirm ? confirm->GetComponent<engine::Button>() : nullptr)
        button->onClick.Raise();
}

void AutoPlayer::CancelSearchIfDue(double now) {
    // With 5 seconds and a start at 12.0, the search is stopped in the first menu update at or
    // after 17.0.
    if (!settings_.cancelSearchAfter || searchStartedAt_ < 0.0 ||
        now - searchStartedAt_ < *settings_.cancelSearchAfter)
        return;
    // The negative marker makes this a single stop, since the check above then returns early.
    searchStartedAt_ = kStopped;
    session::GameMode::Instance()->Services().match->StopMatchmaking();
}

bool AutoPlayer::ReadyInMenu(double now) {
    if (!settings_.online)
        return true;
    session::SessionServices& services = session::GameMode::Instance()->Services();
    // Waiting for an opponent or an invitation can take long, so it keeps renewing the progress
    // time. Waiting for the login does not, so a login that never comes ends the run as a stall.
    if (services.match->HasActiveRequest() || (AwaitsInvitation() && matchRequested_))
        lastProgress_ = now;
    CancelSearchIfDue(now);
    return services.account->IsLoggedIn() && !services.match->HasActiveRequest();
}

void AutoPlayer::Update(float) {
    session::GameMode* mode = session::GameMode::Instance();
    session::GameController* controller = session::GameController::Instance();
    if (!mode || !controller || finished_)
        return;
    // Comes before the enabled check, so the clock is held for searches even when autoplay is off.
    // Blocking here keeps the main thread from moving on to the next frame until the worker has
    // finished.
    if (holdClock_)
        while (mode->computer.AITask.Id() != 0 && !mode->computer.AITask.WorkFinished())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (!settings_.enabled)
        return;

    const double now = engine::Runtime::Current().Time();
    if (desync_) {
        // Finished matches are counted in Report, so during the third match played_ is 2 and the
        // message says 3.
        std::fprintf(stderr, "autoplay: match %d: a rules error (DESYNC) was logged\n",
                     played_ + 1);
        Finish(3);
        return;
    }
    const auto state = static_cast<int>(controller->ActiveState());
    // Any change of state counts as progress and clears the flags for the new visit. The report
    // flag is cleared only on entering a game, so one game gives one report.
    if (state != state_) {
        state_ = state;
        enteredAt_ = now;
        lastProgress_ = now;
        matchRequested_ = false;
        leaving_ = false;
        if (controller->ActiveState() == States::Game) {
            matchStartedAt_ = now;
            turns_ = 0;
            reported_ = false;
        }
    }
    // Online the server's clock decides the waits: the limit is in real seconds then.
    const double stall = kStallSeconds * (settings_.online ? settings_.timeScale : 1.0);
    // At a time scale of 20 an online run may go 1200 clock seconds without progress, while an
    // offline run gets 60 whatever the scale.
    if (now - lastProgress_ > stall) {
        std::fprintf(stderr, "autoplay: match %d stalled in state %s after %d turns\n", played_ + 1,
                     session::GameController::StateName(controller->ActiveState()), turns_);
        Finish(1);
        return;
    }
    // A change of state is already under way, so no action is taken for the screen being left. The
    // stall check comes first, so a change that hangs still ends the run.
    if (controller->PendingState() != States::None)
        return;
    switch (controller->ActiveState()) {
        case States::MainMenu:
            if (!ReadyInMenu(now))
                break;
            // The matchmaking callback clears the flag when a search fails. The settle time has
            // usually passed by then, so the next ready update asks again.
            if (!matchRequested_ && now - enteredAt_ >= kMenuSettleSeconds) {
                matchRequested_ = true;
                // Checked in the menu, so the last match also makes the whole way home before the
                // run ends. With 0 games the run ends without playing.
                if (played_ >= settings_.games)
                    Finish(0);
                else
                    StartMatch();
            }
            break;
        case States::Game:
            // The end sequence holds the board for a while; that is progress, not a stall.
            if (mode->winner != rules::GameEnd::Running || mode->matchEnd.gameEnded)
                lastProgress_ = now;
            LeaveIfDue();
            break;
        case States::Result:
            if (!reported_) {
                reported_ = true;
                Report();
            }
            // Going home is asked for once, after the result has been up for a second. The flag
            // holds back repeats while the state has not changed yet.
            if (!leaving_ && now - enteredAt_ >= kResultShownSeconds) {
                leaving_ = true;
                mode->ActionGoHome(true);
            }
            break;
        default:
            break;
    }
}

void AutoPlayer::StartMatch() {
    session::GameMode* mode = session::GameMode::Instance();
    // Without a choice the matches take the rule sets in turn.
    const rules::RuleSet ruleSet = settings_.rules.value_or(
        rules::RuleSetRows[static_cast<std::size_t>(played_) % rules::RuleSetRows.size()].ruleSet);
    // The remainder wraps the rows round: if there were 2, the third match (played_ is 2) would
    // take row 0 again.
    rules::RulesSetConfig::SetRuleSet(ruleSet);
    auto& prefs = engine::PreferenceStore::Get();
    prefs.SetInt(settings::SessionPrefKeys::DIFFICULTY, settings_.difficulty);
    // Set for each match, because stopAfter may have switched it off in the one before.
    mode->AutoPlayLocal = true;
    mode->saved.gameLoaded = false;
    if (settings_.online)
        StartOnlineMatch();
    else
        mode->ActionStartNewGame();
}

void AutoPlayer::StartOnlineMatch() {
    session::GameMode* mode = session::GameMode::Instance();
    // Counted afresh for each match, so stopAfter and leaveAfter apply to every online match of
    // the run.
    ownTurns_ = 0;
    leaveDue_ = false;
    // Only the run's first search is stopped.
    if (played_ == 0 && searchStartedAt_ == kNotSearched)
        searchStartedAt_ = engine::Runtime::Current().Time();
    // matchRequested_ is already set at this point, which is what makes ReadyInMenu treat the wait
    // as progress.
    if (AwaitsInvitation())
        return;  // the friend screens start it; the menu waits meanwhile
    if (settings_.friendMatch)
        mode->Services().match->StartFriendMatch(*settings_.friendMatch);
    else
        mode->ActionStartMatchmaking();
}

void AutoPlayer::Report() {
    session::GameMode* mode = session::GameMode::Instance();
    // Raised before printing, so the first line says match 1. Update compares the same count with
    // the number of games asked for.
    ++played_;
    const double seconds = engine::Runtime::Current().Time() - matchStartedAt_;
    const char* rules = rules::RulesData::Instance().Active().optionName;
    if (settings_.online) {
        const std::string opponent =
            mode->IsTimeoutBot ? "bot" : mode->Services().match->EnemyPlayFabId();
        std::printf("match %d rules=%s mode=online opponent=%s outcome=%s turns=%d seconds=%d\n",
                    played_, rules, opponent.c_str(), OutcomeName(mode->matchEnd.persistentWinner),
                    mode->persistentTally.RoundsCountPlayer,
                    static_cast<int>(std::lround(seconds)));
        // Output to a pipe or file is usually buffered in blocks; flushing lets a script see each
        // line as its match ends.
        std::fflush(stdout);
        return;
    }
    std::printf("match %d rules=%s difficulty=%d winner=%s turns=%d seconds=%d\n", played_, rules,
                mode->AIDifficulty, WinnerName(mode->matchEnd.persistentWinner),
                mode->persistentTally.RoundsCountPlayer, static_cast<int>(std::lround(seconds)));
    std::fflush(stdout);
}

void AutoPlayer::Finish(int exitCode) {
    // Quitting is only requested here, so this flag stops Update from acting in any frame that
    // still follows.
    finished_ = true;
    engine::Runtime::Current().RequestQuit(exitCode);
}

}  // namespace app
