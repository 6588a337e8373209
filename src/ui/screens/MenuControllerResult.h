#pragma once

#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/scene/Component.h"
#include "session/ScreenViews.h"

namespace ui {

// The localization key that explains how the match ended (the first matching condition).
// Throws std::invalid_argument for a winner value that is no result.
std::string WinningExplanationKey(rules::GameEnd winner, int lostPlayer1, int lostPlayer2,
                                  int maxTokens, bool timedOut, bool left,
                                  rules::Players lastLeaver);

// The result screen: who won and why, both players' captures, the rounds played, score and
// rank (online matches) and the follow-up buttons. The end-of-match processing fills it
// through ResultScreenView; its buttons raise the result screen's actions.
class MenuControllerResult : public engine::Component, public session::ResultScreenView {
  public:
    static constexpr const char* NO_VALUE_FOUND = "-";

    void Start() override;
    void OnDestroy() override;

    // ResultScreenView
    void SetUpForMultiplayer(const std::string& opponentId) override;
    void SetUpPublicProfileForMultiplayer(const std::string& opponentId,
                                          const std::string& opponentName) override;
    void SetUpForSingleplayer(bool isFriendMatch) override;
    void ShowNoScoreInfo() override;
    void HideNoScoreInfo() override;
    void SetTurnCountTo(int turnCounter) override;
    void SetCaptures(int capturesPlayer1, int capturesPlayer2,
                     settings::ColorSelectionTypes colorChoice) override;
    void SetWinnerData(rules::GameEnd winner, int lostPlayer1, int lostPlayer2, int maxTokens,
                       settings::ColorSelectionTypes colorChoice, bool timedOut, bool left,
                       rules::Players lastLeaver) override;
    void SetNamePlayer1(const std::string& name) override;
    void SetNamePlayer2(const std::string& name) override;
    void SetAvatarPlayer1(const std::string& avatarSelection) override;
    void SetAvatarPlayer2(const std::string& avatarSelection) override;

    std::string Opponent;

  private:
    void Highlight(const char* button);
    void ShowTray(const std::string& side, int captures, const char* sheet);
    void ShowScores();

    // The profile button opens the opponent's profile under this name.
    std::string opponentName_;
    std::vector<engine::Subscription> subscriptions_;
    engine::Subscription scoresChanged_;
};

}  // namespace ui
