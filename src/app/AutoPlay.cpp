#include "app/AutoPlay.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "engine/PreferenceStore.h"
#include "engine/Runtime.h"
#include "rules/Checkers.h"
#include "session/GameController.h"
#include "session/GameMode.h"
#include "settings/PlayerPrefKeys.h"

namespace app {
namespace {

using States = session::GameController::States;

constexpr double kMenuSettleSeconds = 0.7;
constexpr double kResultShownSeconds = 1.0;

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

}  // namespace

AutoPlayer::AutoPlayer(AutoPlaySettings settings, bool holdClockForSearch)
    : settings_(settings), holdClock_(holdClockForSearch) {}

void AutoPlayer::Start() {
    if (!settings_.enabled)
        return;
    // Log lines come from the search's worker thread as well.
    watch_.emplace([this](engine::LogLevel, std::string_view line) {
        if (line.find("DESYNC") != std::string_view::npos)
            desync_ = true;
    });
    turnSwitch_ = rules::Checkers::OnPlayerSwitch.Subscribe([this](rules::Players) {
        ++turns_;
        lastProgress_ = engine::Runtime::Current().Time();
    });
}

void AutoPlayer::Update(float) {
    session::GameMode* mode = session::GameMode::Instance();
    session::GameController* controller = session::GameController::Instance();
    if (!mode || !controller || finished_)
        return;
    if (holdClock_)
        while (mode->AITask.Id() != 0 && !mode->AITask.WorkFinished())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (!settings_.enabled)
        return;

    const double now = engine::Runtime::Current().Time();
    if (desync_) {
        std::fprintf(stderr, "autoplay: match %d: a rules error (DESYNC) was logged\n",
                     played_ + 1);
        Finish(3);
        return;
    }
    const auto state = static_cast<int>(controller->ActiveState());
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
    if (now - lastProgress_ > kStallSeconds) {
        std::fprintf(stderr, "autoplay: match %d stalled in state %s after %d turns\n", played_ + 1,
                     session::GameController::StateName(controller->ActiveState()), turns_);
        Finish(1);
        return;
    }
    if (controller->PendingState() != States::None)
        return;
    switch (controller->ActiveState()) {
        case States::MainMenu:
            if (!matchRequested_ && now - enteredAt_ >= kMenuSettleSeconds) {
                matchRequested_ = true;
                if (played_ >= settings_.games)
                    Finish(0);
                else
                    StartMatch();
            }
            break;
        case States::Game:
            // The end sequence holds the board for a while; that is progress, not a stall.
            if (mode->winner != rules::GameEnd::Running || mode->gameEnded)
                lastProgress_ = now;
            break;
        case States::Result:
            if (!reported_) {
                reported_ = true;
                Report();
            }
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
    rules::RulesSetConfig::SetRuleSet(ruleSet);
    auto& prefs = engine::PreferenceStore::Get();
    prefs.SetInt(settings::SessionPrefKeys::DIFFICULTY, settings_.difficulty);
    mode->AutoPlayLocal = true;
    mode->gameLoaded = false;
    mode->ActionStartNewGame();
}

void AutoPlayer::Report() {
    const session::GameMode* mode = session::GameMode::Instance();
    ++played_;
    const double seconds = engine::Runtime::Current().Time() - matchStartedAt_;
    std::printf("match %d rules=%s difficulty=%d winner=%s turns=%d seconds=%d\n", played_,
                rules::RulesData::Instance().Active().optionName, mode->AIDifficulty,
                WinnerName(mode->persistentWinner), mode->persistentStatsRoundsCountPlayer,
                static_cast<int>(std::lround(seconds)));
    std::fflush(stdout);
}

void AutoPlayer::Finish(int exitCode) {
    finished_ = true;
    engine::Runtime::Current().RequestQuit(exitCode);
}

}  // namespace app
