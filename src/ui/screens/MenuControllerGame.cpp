/*
 * Fills the match screen and turns its taps into the game screen's actions. Start subscribes the
 * buttons and puts default names, counts and colours in place, which the view methods can then
 * overwrite. Update polls the active player and rewrites the turn texts only when the turn has
 * changed. A restart may pass through a warning popup and an advert wait before its action is
 * raised. The last part builds the coordinate labels as JSON for the first ShowCoordinates call
 * that needs them.
 */
#include "ui/screens/MenuControllerGame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/Input.h"
#include "engine/Routine.h"
#include "engine/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Toggle.h"
#include "records/Squares.h"
#include "rules/MoveText.h"
#include "session/GameMode.h"
#include "settings/CoordinateStyle.h"
#include "settings/Storage.h"
#include "ui/popups/PopupManager.h"
#include "ui/screens/ScreenParts.h"

namespace ui {
namespace {

using session::GameScreenActions;

// Player2 is the local player on this screen: Start names that card "you", and ShowColors puts the
// own colour on it.
const char* Card(rules::Players side) {
    return side == rules::Players::Player1 ? "PlayerCard1" : "PlayerCard2";
}

}  // namespace

// Rounds up, so that the ring keeps a last twelfth while any noticeable time is left: 0.5 gives
// ceil(5.9999) = 6 and 0.01 gives ceil(0.1199) = 1.
int MenuControllerGame::TimerFrame(float fractionLeft) {
    // Converting NaN or infinity to int is undefined, so such values must leave before the cast.
    if (!std::isfinite(fractionLeft))
        return 0;
    // The small subtraction absorbs float noise: a product of 6.00001 stays at frame 6 and does
    // not jump to 7. The clamp then catches fractions outside 0 to 1, so 1.5 gives 18 and ends as
    // 12.
    return std::clamp(static_cast<int>(std::ceil(fractionLeft * 12.0f - 1e-4f)), 0, 12);
}

// Connects the buttons first and then fills the screen with defaults, so that it is presentable
// before the match reports anything.
void MenuControllerGame::Start() {
    engine::SceneObject& screen = Object();
    SetTextKey(screen, "Button_Home/Label", "btn_home");
    subscriptions_.push_back(
        OnClick(screen, "Button_Home", [] { GameScreenActions::actionHome.Raise(); }));
    subscriptions_.push_back(OnClick(screen, "Button_Restart", [this] { OnRestart(); }));
    subscriptions_.push_back(OnClick(screen, "PlayerCard2/Button_TakeBack",
                                     [] { GameScreenActions::actionTakeBack.Raise(); }));
    subscriptions_.push_back(
        OnClick(screen, "PlayerCard2/Button_Hint", [] { GameScreenActions::actionHint.Raise(); }));
    // Ctrl+Z takes back as the button does; the match decides whether it may.
    if (engine::Runtime::Exists())
        subscriptions_.push_back(
            engine::Runtime::Current().GetInput().keyPressed.Subscribe([](engine::Key key) {
                if (key == engine::Key::Undo)
                    GameScreenActions::actionTakeBack.Raise();
            }));
    if (auto* audio = Part<engine::Toggle>(screen, "Toggle_Audio")) {
        // Set before the handler below is subscribed, so putting the stored state on the switch
        // cannot raise the audio action.
        audio->SetIsOn(SoundOn(), false);
        subscriptions_.push_back(audio->onValueChanged.Subscribe(
            [](bool on) { GameScreenActions::actionAudioToggle.Raise(on); }));
    }
    ActivateEntryTransition(screen);
    // The sound setting can change without this toggle being tapped, so the screen also follows
    // the session's event.
    subscriptions_.push_back(
        session::GameMode::soundSettingChange.Subscribe([this] { SetSoundSetting(); }));
    SetSoundSetting();

    // Placeholders, which stay until SetNamePlayer1 and SetNamePlayer2 are called with other
    // names.
    SetNamePlayer1(Localized("game_player_opponent"));
    SetNamePlayer2(Localized("game_player_you"));
    SetCaptures(0, 0);
    ShowColors(settings::Storage::GetColorSelectionCurrent());
    // Both rings start full, though only the local player's is visible until ShowTimerOf is called
    // again.
    for (rules::Players side : {rules::Players::Player1, rules::Players::Player2})
        SetTimerProgress(side, 1.0f);
    ShowTimerOf(rules::Players::Player2);
}

// Several handlers hold a raw pointer to this component, so the subscriptions must not outlive it.
void MenuControllerGame::OnDestroy() {
    subscriptions_.clear();
}

// Works in one direction only: no method here brings back the home label and icon or the two
// hidden buttons.
void MenuControllerGame::SetMultiplayer() {
    SetTextKey(Object(), "Button_Home/Label", MultiplayerHomeLabel_Key);
    SetSprite(Object(), "Button_Home/Icon", "Textures/ICO_Flag");
    // Taking a turn back against a person would be cheating.
    SetActive(Object(), "PlayerCard2/Button_TakeBack", false);
    SetActive(Object(), "PlayerCard2/Button_Hint", false);
}

void MenuControllerGame::SetNamePlayer1(const std::string& name) {
    SetText(Object(), "PlayerCard1/Name", name);
}

void MenuControllerGame::SetNamePlayer2(const std::string& name) {
    SetText(Object(), "PlayerCard2/Name", name);
}

void MenuControllerGame::SetAvatarPlayer1(const std::string& avatarSelection) {
    SetSprite(Object(), "PlayerCard1/Avatar", AvatarSprite(avatarSelection));
}

void MenuControllerGame::SetAvatarPlayer2(const std::string& avatarSelection) {
    SetSprite(Object(), "PlayerCard2/Avatar", AvatarSprite(avatarSelection));
}

// Both rule sets start with twelve pieces a side, so "12/12" means that everything has been
// captured.
void MenuControllerGame::SetCaptures(int capturesPlayer1, int capturesPlayer2) {
    SetText(Object(), "PlayerCard1/Captures", std::to_string(capturesPlayer1) + "/12");
    SetText(Object(), "PlayerCard2/Captures", std::to_string(capturesPlayer2) + "/12");
}

// Reads the stored setting instead of taking a value, so it can be called after any change. The
// toggle's handler is already subscribed when the session's event leads here, and a notifying set
// would send the change back as a new audio action.
void MenuControllerGame::SetSoundSetting() {
    const bool on = SoundOn();
    if (auto* audio = Object().FindChild("Toggle_Audio"))
        if (auto* toggle = audio->GetComponent<engine::Toggle>())
            toggle->SetIsOn(on, false);
    if (Object().FindChild("Text_Audio"))
        SetTextKey(Object(), "Text_Audio", on ? "audio_on" : "audio_off");
}

void MenuControllerGame::SwitchColorSelectionToBlack() {
    ShowColors(settings::ColorSelectionTypes::Black);
}

void MenuControllerGame::SwitchColorSelectionToWhite() {
    ShowColors(settings::ColorSelectionTypes::White);
}

// Derives both sides from the local player's colour: with White, PlayerCard2 and Player2's tokens
// get the white sprite, PlayerCard1 and the other tokens the dark one.
void MenuControllerGame::ShowColors(settings::ColorSelectionTypes own) {
    const bool white = own == settings::ColorSelectionTypes::White;
    const char* mine = white ? kTokenWhite : kTokenDark;
    const char* theirs = white ? kTokenDark : kTokenWhite;
    SetSprite(Object(), "PlayerCard2/ColorToken", mine);
    SetSprite(Object(), "PlayerCard1/ColorToken", theirs);
    // The cards are done by now and need neither of these. Calling an empty std::function would
    // throw, so without an owner lookup the tokens are left alone.
    if (!TokenOwner || !engine::Runtime::Exists())
        return;
    // Recolours just the tokens that exist at this moment; one created later needs its own sprite
    // or another call.
    for (engine::SceneObject* token : engine::Scenes().FindAllWithTag("Token"))
        if (auto* image = token->GetComponent<engine::Image>())
            image->SetSprite(TokenOwner(*token) == rules::Players::Player2 ? mine : theirs);
}

// Picks one of thirteen prepared images: half of the turn left gives frame 6 and so
// "Textures/TMR_Ring_06".
void MenuControllerGame::SetTimerProgress(rules::Players side, float fractionLeft) {
    // TimerFrame stays within 0 to 12, so the name has 20 characters plus the terminator and fits.
    // A longer path needs a larger buffer, or snprintf cuts it.
    char sprite[32];
    std::snprintf(sprite, sizeof sprite, "Textures/TMR_Ring_%02d", TimerFrame(fractionLeft));
    SetSprite(Object(), std::string(Card(side)) + "/Timer", sprite);
}

// Exactly one ring is visible afterwards, because the other side's is switched off in the same
// pass.
void MenuControllerGame::ShowTimerOf(rules::Players side) {
    for (rules::Players each : {rules::Players::Player1, rules::Players::Player2}) {
        const std::string card = Card(each);
        SetActive(Object(), card + "/Timer", each == side);
    }
}

void MenuControllerGame::Update(float) {
    // Followed every frame: the side to move changes in many places (steps, a restored game,
    // the online opponent's turn), and the turn texts must never lag behind it.
    session::GameMode* mode = session::GameMode::Instance();
    // The menu component can run before a match exists; shownTurn_ then stays as it is and the
    // first real turn is still noticed.
    if (!mode || !mode->GameInstance)
        return;
    const rules::Players active = mode->GameInstance->GetActivePlayer();
    // On frames without a turn change the polling ends here and the scene is not touched.
    if (active == shownTurn_)
        return;
    shownTurn_ = active;
    SetActive(Object(), "PlayerCard2/Turn", active == rules::Players::Player2);
    SetActive(Object(), "PlayerCard1/Turn", active == rules::Players::Player1);
    // Only the opponent's caption depends on the kind of match, and it is chosen again at each
    // change of turn.
    SetTextKey(Object(), "PlayerCard1/Turn",
               mode->IsMultiplayer ? "game_turn_opponent" : "game_turn_computer");
}

// Asks first only in an offline match that has moves. If there is no popup manager, or it yields
// no popup, control falls through to an immediate restart, so the button still works.
void MenuControllerGame::OnRestart() {
    // A match with moves in it is not thrown away on a single tap.
    const session::GameMode* mode = session::GameMode::Instance();
    if (mode && !mode->IsMultiplayer && mode->HasMovesInMatch())
        if (PopupManager* popups = PopupManager::Instance())
            if (engine::SceneObject* popup = popups->ShowRestartWarning()) {
                if (auto* confirm =
                        Part<engine::Button>(*popup, PopupManager::WARNING_CONFIRM_BUTTON))
                    restartConfirm_ = confirm->onClick.Subscribe([this] {
                        // Given up before the restart begins, so that one confirmation leads to
                        // one restart.
                        restartConfirm_.Reset();
                        Restart();
                    });
                // From here the decision lies with the popup; closing it without confirming leaves
                // the match running.
                return;
            }
    Restart();
}

// Raises the restart action at once when no advert is shown, and otherwise from a routine after
// the advert or the time limit.
void MenuControllerGame::Restart() {
    session::SessionServices* services = Services();
    if (!services || !services->sdk || !services->sdk->ShowInterstitial()) {
        GameScreenActions::actionRestart.Raise();
        return;
    }
    // Wait for the advert to report that it is done, but never more than three seconds.
    timer = 0.0f;
    // The component is passed as a parameter because a coroutine keeps its parameters in its own
    // frame. A capture would live in the lambda object, a temporary that is gone after the first
    // suspension.
    StartRoutine([](MenuControllerGame* self) -> engine::Routine {
        while (self->timer < kAdvertWaitSeconds) {
            // Fetched anew each frame, so services that disappear during the wait end it and are
            // not used through an old pointer.
            session::SessionServices* s = Services();
            if (!s || !s->sdk || s->sdk->ResultInterstitialDone())
                break;
            co_await engine::NextFrame{};
            // Added after the resume, so it counts the frame that has just passed.
            self->timer += engine::Runtime::Current().DeltaTime();
        }
        // Back to "none awaited" before the action, so its handlers already see the wait as
        // finished.
        self->timer = -1.0f;
        GameScreenActions::actionRestart.Raise();
    }(this));
}

namespace {

// The board: 1040 units at (20, 440), a 32-unit frame around squares of 122.
constexpr int kBoardLeft = 20, kBoardTop = 440, kBoardFrame = 32, kSquareSize = 122;

// Offsets run from the parent's top left corner, with y growing downwards, in the same units as
// the board constants.
struct LabelRect {
    int x, y, w, h;
};

// Describes one text object in the scene's JSON form. The label's text doubles as its object name.
nlohmann::json CoordinateLabel(const std::string& text, LabelRect r, const char* align) {
    return {{"name", text},
            {"rect",
             {{"anchor", "topLeft"}, {"pivot", {0, 0}}, {"pos", {r.x, r.y}}, {"size", {r.w, r.h}}}},
            {"components",
             {{{"type", "Text"},
               {"size", 24},
               {"color", "#F6E9CF"},
               {"bold", true},
               {"align", align},
               {"text", text}}}}};
}

// Column letters below the board and row digits on its left, as the local player sees it.
nlohmann::json EdgeLabels(bool localIsWhite) {
    nlohmann::json labels = nlohmann::json::array();
    for (int i = 0; i < 8; ++i) {
        // Both sequences turn with the board: at i = 0 White sees "a" at the left and "8" at the
        // top, Black sees "h" and "1".
        const char column = static_cast<char>(localIsWhite ? 'a' + i : 'h' - i);
        const char row = static_cast<char>(localIsWhite ? '8' - i : '1' + i);
        // The same offset serves both directions. For i = 7 it is 32 + 854 = 886, and that square
        // ends at 1008, where the far frame begins.
        const int along = kBoardFrame + i * kSquareSize;
        labels.push_back(CoordinateLabel(
            std::string(1, column),
            {kBoardLeft + along, kBoardTop + 1040 - kBoardFrame, kSquareSize, kBoardFrame},
            "center"));
        labels.push_back(CoordinateLabel(std::string(1, row),
                                         {kBoardLeft, kBoardTop + along, kBoardFrame, kSquareSize},
                                         "center"));
    }
    return labels;
}

// The record's number in the corner of every dark square. The game's board shows the local
// player at the bottom; the record's board shows White there.
nlohmann::json NumberLabels(bool localIsWhite) {
    nlohmann::json labels = nlohmann::json::array();
    for (int x = 1; x <= 8; ++x)
        for (int y = 1; y <= 8; ++y) {
            const rules::Coords square{x, y};
            // A board seen from Black's side is mirrored first, because the numbering assumes
            // White at the bottom. Squares that have no number answer 0 and are skipped.
            const int number = records::SquareNumber(localIsWhite ? square : rules::Mirror(square));
            if (number == 0)
                continue;
            const int left = kBoardLeft + kBoardFrame + (x - 1) * kSquareSize;
            // Rows count upwards while screen positions count downwards: y = 8 gives 472 and y = 1
            // gives 472 + 854 = 1326.
            const int top = kBoardTop + kBoardFrame + (8 - y) * kSquareSize;
            labels.push_back(
                CoordinateLabel(std::to_string(number), {left + 6, top + 2, 60, 34}, "left"));
        }
    return labels;
}

}  // namespace

// Builds the labels at most once; later calls only show or hide them. With the style Off nothing
// is built, and a later call with another style still can.
void MenuControllerGame::ShowCoordinates(bool localIsWhite) {
    engine::SceneObject& screen = Object();
    const settings::CoordinateStyle style = settings::StoredCoordinateStyle();
    // The scene is loaded afresh for every match, so labels once made fit its colours.
    if (engine::SceneObject* made = screen.FindChild("Coordinates"))
        return made->SetActive(style != settings::CoordinateStyle::Off);
    if (style == settings::CoordinateStyle::Off || !engine::Runtime::Exists())
        return;
    // Made a child of the screen under the name searched for above, which is how the next call
    // recognises that the labels exist.
    engine::Scenes().Instantiate(
        nlohmann::json{
            {"name", "Coordinates"},
            {"sortingOrder", 5},
            {"children", style == settings::CoordinateStyle::Edges ? EdgeLabels(localIsWhite)
                                                                   : NumberLabels(localIsWhite)}},
        &screen, "Game");
}

}  // namespace ui
