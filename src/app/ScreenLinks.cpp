#include "app/ScreenLinks.h"

#include "session/GameMode.h"
#include "session/ScreenViews.h"
#include "settings/Storage.h"

namespace app {
namespace {

session::GameMode* Mode() {
    return session::GameMode::Instance();
}

void FillResult(session::ResultScreenView& view) {
    session::GameMode* mode = Mode();
    if (!mode)
        return;
    const auto color = settings::Storage::GetColorSelectionCurrent();
    // The tokens each player lost are the captures of the other one.
    const int lostBlack = mode->persistentStatsTokenCaptureCountPlayerBlack;
    const int lostWhite = mode->persistentStatsTokenCaptureCountPlayerWhite;
    const bool white = color == settings::ColorSelectionTypes::White;
    const int lostPlayer2 = white ? lostWhite : lostBlack;
    const int lostPlayer1 = white ? lostBlack : lostWhite;
    view.SetUpForSingleplayer(mode->IsFriendMatch);
    view.SetNamePlayer1(mode->namePlayer1);
    view.SetTurnCountTo(mode->persistentStatsRoundsCountPlayer);
    view.SetCaptures(lostPlayer2, lostPlayer1, color);
    view.SetWinnerData(mode->persistentWinner, lostPlayer1, lostPlayer2, mode->maxTokenCount, color,
                       mode->IsTimeout, mode->IsLeaver, mode->LastLeaver);
}

void Restart() {
    if (auto* mode = Mode()) {
        mode->ActionStartNewGame();
        mode->ActionLogFirebaseRestartGame();
    }
}

}  // namespace

void ScreenLinks::Start() {
    using session::GameScreenActions;
    using session::ResultScreenActions;
    auto& subs = subscriptions_;
    subs.push_back(GameScreenActions::actionHome.Subscribe([] {
        if (auto* mode = Mode())
            mode->ActionGoHome(false);
    }));
    subs.push_back(GameScreenActions::actionRestart.Subscribe(Restart));
    subs.push_back(GameScreenActions::actionAudioToggle.Subscribe([](bool on) {
        if (auto* mode = Mode())
            mode->ActionAudioToggle(on);
    }));
    subs.push_back(GameScreenActions::actionDebugDraw.Subscribe([] {
        if (auto* mode = Mode())
            mode->winner = rules::GameEnd::Draw;
    }));
    subs.push_back(ResultScreenActions::actionHome.Subscribe([] {
        if (auto* mode = Mode())
            mode->ActionGoHome(true);
    }));
    subs.push_back(ResultScreenActions::actionRestart.Subscribe(Restart));
    subs.push_back(ResultScreenActions::actionMatchmaking.Subscribe([] {
        if (auto* mode = Mode())
            mode->ActionMatchmaking();
    }));
    subs.push_back(ResultScreenActions::actionRematch.Subscribe([] {
        if (auto* mode = Mode())
            mode->ActionRematch();
    }));
    subs.push_back(session::ResultScreenView::Ready.Subscribe(FillResult));
}

}  // namespace app
