/*
 * Fills the screen shown after a match: outcome, explanation, captures and, for online matches,
 * scores and ranks. Start wires the buttons to session actions, sets the layout for a game against
 * the computer and raises Ready with itself, so the end-of-match code can call the setup methods
 * and setters. An online setup also subscribes to ProgressFeed, whose changes make ShowScores
 * redraw the leaderboard. Player 2 is the user and player 1 the opponent.
 */
#include "ui/screens/MenuControllerResult.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "session/SessionServices.h"
#include "settings/Storage.h"
#include "ui/localization/LocalizedText.h"
#include "ui/screens/PlayerProfilePublicService.h"
#include "ui/screens/ScreenFeeds.h"
#include "ui/screens/ScreenParts.h"

namespace ui {
namespace {

using rules::GameEnd;
using session::ResultScreenActions;

constexpr const char* kTokenDraw = "Textures/tokenDraw";
constexpr const char* kTrayWhite = "Textures/tokenCounter_WHT_right2left";
constexpr const char* kTrayBlack = "Textures/tokenCounter_BLK_left2right";
// Frame 0 of a tray sheet stands for one captured token and frame 11 for twelve; having none needs
// a separate empty sprite.
constexpr int kTrayFrames = 12;
constexpr const char* kButtons[] = {"Button_Restart", "Button_Matchmaking", "Button_Rematch"};

// Replaces the "unranked" placeholder for good: its text would come back when the block is
// shown.
void ShowValue(engine::SceneObject& screen, const std::string& path, int value) {
    if (engine::SceneObject* field = screen.FindChild(path))
        if (auto* localized = field->GetComponent<LocalizedText>())
            localized->SetEnabled(false);
    SetText(screen, path,
            value == ProgressFeed::kNoValue ? MenuControllerResult::NO_VALUE_FOUND
                                            : std::to_string(value));
}

}  // namespace

// The winner picks the branch; inside it a departure is tested first, then a timeout, and the
// token counts come last, since a match ended by leaving or by the clock can have any count. With
// maxTokens 12, a Player2 win with lostPlayer1 at 12 gives the capture key, and with lostPlayer1
// at 9 the block key.
std::string WinningExplanationKey(GameEnd winner, int lostPlayer1, int lostPlayer2, int maxTokens,
                                  bool timedOut, bool left, rules::Players lastLeaver) {
    switch (winner) {
        case GameEnd::Player2Wins:
            if (left)
                return "txt_win_condition_opponentLeft";
            if (timedOut)
                return "txt_win_condition_timeout_opponent";
            return lostPlayer1 >= maxTokens ? "txt_win_condition_capture_player"
                                            : "txt_win_condition_block_player";
        case GameEnd::Player1Wins:
            if (lastLeaver == rules::Players::Player2)
                return "txt_win_indicator_opponent";
            if (timedOut)
                return "txt_win_condition_timeout_self ";
            return lostPlayer2 >= maxTokens ? "txt_win_condition_capture_opponent"
                                            : "txt_win_condition_block_opponent";
        case GameEnd::Draw:
            return "txt_win_condition_draw";
        // An unfinished match has no explanation; SetWinnerData returns before it would look up
        // this empty key.
        case GameEnd::Running:
            return "";
    }
    throw std::invalid_argument("SetWinnerData: no result " +
                                std::to_string(static_cast<int>(winner)));
}

// The order matters: buttons and placeholders come first, then the defaults, and the Ready event
// last, so that the defaults don't overwrite what a listener sets through the view.
void MenuControllerResult::Start() {
    engine::SceneObject& screen = Object();
    subscriptions_.push_back(
        OnClick(screen, "Button_Home", [] { ResultScreenActions::actionHome.Raise(); }));
    subscriptions_.push_back(
        OnClick(screen, "Button_Restart", [] { ResultScreenActions::actionRestart.Raise(); }));
    subscriptions_.push_back(OnClick(screen, "Button_Matchmaking",
                                     [] { ResultScreenActions::actionMatchmaking.Raise(); }));
    subscriptions_.push_back(
        OnClick(screen, "Button_Rematch", [] { ResultScreenActions::actionRematch.Raise(); }));
    // The click reads Opponent and opponentName_ at that moment, so it works although both are
    // filled in later. Without an id nothing opens, because OpenPlayerProfile takes an empty one
    // as a request for the own profile.
    subscriptions_.push_back(OnClick(screen, "Button_Profile", [this] {
        if (!Opponent.empty())
            OpenPlayerProfile(Opponent, opponentName_);
    }));
    ActivateEntryTransition(screen);
    if (session::SessionServices* services = Services())
        services->version->UpdateVersion(0);
    for (const char* field : {"Leaderboard/Own/ScoreNew", "Leaderboard/Own/Rank",
                              "Leaderboard/Opponent/ScoreNew", "Leaderboard/Opponent/Rank"})
        SetTextKey(screen, field, "line_rank_unranked");
    // Until the end-of-match processing says otherwise this was a game against the computer.
    SetUpForSingleplayer(false);
    HideNoScoreInfo();
    SetNamePlayer1(Localized("game_player_opponent"));
    SetNamePlayer2(Localized("game_player_you"));
    ResultScreenView::Ready.Raise(*this);
}

void MenuControllerResult::OnDestroy() {
    subscriptions_.clear();
    scoresChanged_.Reset();
}

// Comparing through string_view matches the characters, not the pointers. The name must not be
// null; one outside kButtons turns the glows off. Buttons or glows missing from the scene are
// skipped.
void MenuControllerResult::Highlight(const char* button) {
    for (const char* each : kButtons)
        if (engine::SceneObject* b = Object().FindChild(each))
            if (engine::SceneObject* glow = b->FindChild("Highlight"))
                glow->SetActive(std::string_view(each) == button);
}

// Turns the computer-match layout from Start into the online one. Button_Rematch isn't touched
// here and keeps its earlier state.
void MenuControllerResult::SetUpForMultiplayer(const std::string& opponentId) {
    engine::SceneObject& screen = Object();
    SetActive(screen, "Button_Profile", true);
    SetActive(screen, "Button_Restart", false);
    SetActive(screen, "Button_Matchmaking", true);
    SetActive(screen, "Leaderboard", true);
    Opponent = opponentId;
    Highlight("Button_Matchmaking");
    // The values come in one by one; each answer shows what is known by then.
    ProgressFeed& progress = ScreenFeeds::Instance().Progress();
    // Subscribing before Refresh means an answer that arrives at once isn't missed. Opponent must
    // already be set by now, because ShowScores looks up the opponent's values by it.
    scoresChanged_ = progress.changed.Subscribe([this] { ShowScores(); });
    progress.Refresh(opponentId);
    ShowScores();
}

// Names the opponent for both the panel and the profile button, and withdraws the rematch offer
// even if a friend setup had shown it. It loads no scores; SetUpForMultiplayer does that.
void MenuControllerResult::SetUpPublicProfileForMultiplayer(const std::string& opponentId,
                                                            const std::string& opponentName) {
    Opponent = opponentId;
    opponentName_ = opponentName;
    SetNamePlayer1(opponentName);
    SetActive(Object(), "Button_Rematch", false);
}

// Of the follow-up buttons, a game against the computer offers only the restart, a friend match
// the rematch and matchmaking. The leaderboard and Info are hidden in both. The profile button of
// a friend match still needs an id in Opponent to react.
void MenuControllerResult::SetUpForSingleplayer(bool isFriendMatch) {
    engine::SceneObject& screen = Object();
    SetActive(screen, "Button_Profile", isFriendMatch);
    // Against the computer the suggested follow-up is a new game; a friend gets a rematch.
    SetActive(screen, "Button_Restart", !isFriendMatch);
    SetActive(screen, "Button_Rematch", isFriendMatch);
    SetActive(screen, "Button_Matchmaking", isFriendMatch);
    SetActive(screen, "Leaderboard", false);
    SetActive(screen, "Info", false);
    Highlight(isFriendMatch ? "Button_Rematch" : "Button_Restart");
}

void MenuControllerResult::ShowNoScoreInfo() {
    SetActive(Object(), "NoScoreInfo", true);
}

void MenuControllerResult::HideNoScoreInfo() {
    SetActive(Object(), "NoScoreInfo", false);
}

void MenuControllerResult::ShowScores() {
    // Scores and ranks come from the rating service; what it cannot tell shows "-".
    engine::SceneObject& screen = Object();
    ProgressFeed& progress = ScreenFeeds::Instance().Progress();
    const int score = progress.PlayerScore();
    engine::Log::Info("PScore: " + std::to_string(score));
    ShowValue(screen, "Leaderboard/Own/ScoreNew", score);
    // A rank is asked for only when the score is known, so an unknown score gives a dash in both
    // fields. The opponent's pair below follows the same rule.
    const int rank =
        score == ProgressFeed::kNoValue ? ProgressFeed::kNoValue : progress.PlayerRank();
    engine::Log::Info("Rank: " + std::to_string(rank));
    ShowValue(screen, "Leaderboard/Own/Rank", rank);
    const int opponentScore = progress.OpponentScore(Opponent);
    engine::Log::Info("EScore: " + std::to_string(opponentScore));
    ShowValue(screen, "Leaderboard/Opponent/ScoreNew", opponentScore);
    engine::Log::Info("Opponent score: " + std::to_string(opponentScore));
    const int opponentRank = opponentScore == ProgressFeed::kNoValue
                                 ? ProgressFeed::kNoValue
                                 : progress.OpponentRank(Opponent);
    ShowValue(screen, "Leaderboard/Opponent/Rank", opponentRank);
    if (opponentRank == ProgressFeed::kNoValue)
        SetActive(screen, "Leaderboard/Opponent/RankUp", false);
    engine::Log::Info("Opponent rank: " + std::to_string(opponentRank));
}

// Two turns make one round, and integer division drops an unfinished one: 41 turns show as 20.
void MenuControllerResult::SetTurnCountTo(int turnCounter) {
    SetText(Object(), "Panel/Rounds/Value", std::to_string(turnCounter / 2));
}

void MenuControllerResult::ShowTray(const std::string& side, int captures, const char* sheet) {
    engine::SceneObject& screen = Object();
    if (auto* tray = Part<engine::Image>(screen, "Panel/" + side + "/Tray")) {
        // The sheet can't show an empty tray, so the sprite is swapped. The grid goes back to a
        // single frame with it, or the empty picture would be cut into twelve.
        if (captures < 1) {
            tray->SetSprite("Textures/empty128");
            tray->SetSheet(1, 1);
            tray->SetFrame(0);
        } else {
            tray->SetSprite(sheet);
            tray->SetSheet(1, kTrayFrames);
            // Captures count from 1 and frames from 0: 5 captures give frame 4, 12 give frame 11,
            // and 15 would be held at 11.
            tray->SetFrame(std::clamp(captures - 1, 0, kTrayFrames - 1));
        }
    }
    SetText(screen, "Panel/" + side + "/Counter", std::to_string(captures) + " / 12");
}

void MenuControllerResult::SetCaptures(int capturesPlayer1, int capturesPlayer2,
                                       settings::ColorSelectionTypes colorChoice) {
    // Player 1 captures tokens of the player's colour.
    const bool white = colorChoice == settings::ColorSelectionTypes::White;
    ShowTray("Player1", capturesPlayer1, white ? kTrayWhite : kTrayBlack);
    ShowTray("Player2", capturesPlayer2, white ? kTrayBlack : kTrayWhite);
}

// Works out the key first, so an invalid winner throws before the screen has changed. The token
// colours, the outcome's pictures and score changes follow, and the explanation comes last. No
// branch turns a trophy on, so one hidden by an earlier call stays hidden.
void MenuControllerResult::SetWinnerData(GameEnd winner, int lostPlayer1, int lostPlayer2,
                                         int maxTokens, settings::ColorSelectionTypes colorChoice,
                                         bool timedOut, bool left, rules::Players lastLeaver) {
    const std::string key = WinningExplanationKey(winner, lostPlayer1, lostPlayer2, maxTokens,
                                                  timedOut, left, lastLeaver);
    engine::SceneObject& screen = Object();
    const settings::Storage& storage = settings::Storage::Instance();
    const bool white = colorChoice == settings::ColorSelectionTypes::White;
    const char* own = white ? kTokenWhite : kTokenDark;
    const char* theirs = white ? kTokenDark : kTokenWhite;
    SetSprite(screen, "Panel/Player2/Color", own);
    SetSprite(screen, "Panel/Player1/Color", theirs);
    // Win and draw amounts get a plus sign here, while the defeat amount keeps the sign it is
    // stored with: 15 for a win shows "+15", and -10 for a defeat shows "-10".
    const std::string win = "+" + std::to_string(storage.ScoreForWin());
    const std::string defeat = std::to_string(storage.ScoreForDefeat());
    const std::string draw = "+" + std::to_string(storage.ScoreForDraw());
    auto show = [&](const char* title, const char* backdrop, const char* token,
                    const std::string& ownChange, const std::string& theirChange, bool ownUp,
                    bool theirUp) {
        SetTextKey(screen, "Title", title);
        SetSprite(screen, "Backdrop", backdrop);
        SetSprite(screen, "Panel/WinnerToken", token);
        SetText(screen, "Leaderboard/Own/ScoreChange", ownChange);
        SetText(screen, "Leaderboard/Opponent/ScoreChange", theirChange);
        SetActive(screen, "Leaderboard/Own/RankUp", ownUp);
        SetActive(screen, "Leaderboard/Opponent/RankUp", theirUp);
    };
    switch (winner) {
        case GameEnd::Player2Wins:
            SetActive(screen, "Trophy1", false);
            SetActive(screen, "Firework1", true);
            SetActive(screen, "Firework2", true);
            show("result_win", "Textures/TRN_Win", own, win, defeat, true, false);
            break;
        case GameEnd::Player1Wins:
            SetActive(screen, "Trophy2", false);
            SetActive(screen, "Firework1", false);
            SetActive(screen, "Firework2", false);
            show("result_loss", "Textures/TRN_Loss", theirs, defeat, win, false, true);
            break;
        case GameEnd::Draw:
            SetActive(screen, "Trophy1", false);
            SetActive(screen, "Trophy2", false);
            show("result_draw", "Textures/TRN_Draw", kTokenDraw, draw, draw, true, true);
            break;
        case GameEnd::Running:
            // Only developer shortcuts end a match that nobody won.
            SetText(screen, "Explanation", "Nobody won (actually you cheated here...)");
            SetSprite(screen, "Panel/WinnerToken", kTokenDraw);
            if (engine::SceneObject* t1 = screen.FindChild("Trophy1"))
                engine::Destroy(*t1, 3.0f);
            if (engine::SceneObject* t2 = screen.FindChild("Trophy2"))
                engine::Destroy(*t2, 5.0f);
            // Leaves early so that the text set above isn't replaced by the lookup of an empty
            // key.
            return;
    }
    std::string text = Localized(key);
    // Only the draw text has a number filled in. The stored limit is halved for display, so 40
    // puts "20" in place of the first %d; a translation without %d is shown unchanged.
    if (winner == GameEnd::Draw)
        if (auto at = text.find("%d"); at != std::string::npos)
            text.replace(at, 2, std::to_string(storage.EmptyMoveLimit() / 2));
    SetText(screen, "Explanation", text);
}

void MenuControllerResult::SetNamePlayer1(const std::string& name) {
    SetText(Object(), "Panel/Player1/Name", name);
}

void MenuControllerResult::SetNamePlayer2(const std::string& name) {
    SetText(Object(), "Panel/Player2/Name", name);
}

void MenuControllerResult::SetAvatarPlayer1(const std::string& avatarSelection) {
    SetSprite(Object(), "Panel/Player1/Avatar", AvatarSprite(avatarSelection));
}

void MenuControllerResult::SetAvatarPlayer2(const std::string& avatarSelection) {
    SetSprite(Object(), "Panel/Player2/Avatar", AvatarSprite(avatarSelection));
}

}  // namespace ui
