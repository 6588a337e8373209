/*
 * Drives the main menu, where the carousel tile in front decides what playing means and which
 * controls are shown. Start connects buttons, settings, online state and standing. RefreshForTile
 * is where the tile, the permission to play online and the saved game meet: the setters store
 * their flag and call it, and Update calls it when the tile has changed. Online play needs an
 * allowed version, a login and a reachable backend at once, which EnableMultiplayer combines. The
 * tile's rule set is stored before the action that starts or continues a game.
 */
#include "ui/screens/MenuControllerMain.h"

#include "ui/screens/MenuControllerReplay.h"

#include <array>

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/Routine.h"
#include "engine/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Popups.h"
#include "engine/ui/UiEvents.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Toggle.h"
#include "rules/RuleSet.h"
#include "session/GameMode.h"
#include "settings/BoardingSetupStates.h"
#include "settings/CoordinateStyle.h"
#include "settings/PlayerPrefKeys.h"
#include "settings/Storage.h"
#include "ui/board/BoardView.h"
#include "ui/localization/LocalizationKeys.h"
#include "ui/popups/PopupManager.h"
#include "ui/screens/MenuControllerCarousel.h"
#include "ui/screens/MenuControllerCarouselTile.h"
#include "ui/screens/PlayerProfilePublicService.h"
#include "ui/screens/ScreenFeeds.h"
#include "ui/screens/ScreenParts.h"

namespace ui {
namespace {

// Parents of the "Score" and "Rank" texts on the two online tiles; ShowStanding appends those
// names.
constexpr const char* kStandingBrazilian = "Carousel/Strip/Tile_MpBrazilian/Standing";
constexpr const char* kStandingEnglish = "Carousel/Strip/Tile_MpEnglish/Standing";

using session::MainMenuActions;

// The play button's parts: the online one carries the anchor of the suggested-button highlight
// and the label that moves onto it, the computer one the anchor used when online play is closed.
constexpr const char* kOnlineAnchor = "Button_NewGame/Anchor_Online";
constexpr const char* kOnlineLabel = "Button_NewGame/Anchor_Online/Label_Online";
constexpr const char* kComputerAnchor = "Button_NewGame/Anchor_Computer";
constexpr double kReachabilityInterval = 10.0;

// The order carries meaning: the position plus one is the difficulty, so easy is 1 and hard is 3.
constexpr std::array<const char*, 3> kDifficultyToggles{
    "Difficulty/Toggle_Easy", "Difficulty/Toggle_Normal", "Difficulty/Toggle_Hard"};

// Missing services or a missing account count as not logged in, so callers need no checks of their
// own.
bool LoggedIn() {
    session::SessionServices* services = Services();
    return services && services->account && services->account->IsLoggedIn();
}

// A part the scene lacks gives an empty reference, which is why users of these references test
// Get() before using it.
template <typename T>
engine::Ref<T> PartRef(engine::SceneObject& screen, std::string_view path) {
    T* part = Part<T>(screen, path);
    return part ? part->template Handle<T>() : engine::Ref<T>{};
}

}  // namespace

void MenuControllerMain::Start() {
    engine::SceneObject& screen = Object();
    auto& prefs = engine::PreferenceStore::Get();
    // Taken first, because ConnectOnline already refreshes the screen and that looks up the
    // current tile.
    carousel_ = PartRef<MenuControllerCarousel>(screen, "Carousel");

    // The player name prompt is checked once a second, the first time after one second.
    StartRoutine([](MenuControllerMain* self) -> engine::Routine {
        // Runs as long as the menu does. After a finished check NamePopupShown makes each further
        // pass return at once.
        for (;;) {
            co_await engine::WaitSeconds{1.0};
            self->CheckName();
        }
    }(this));

    // The difficulty choice remembers the last game's difficulty.
    const int stored = std::clamp(prefs.GetInt(settings::SessionPrefKeys::DIFFICULTY, 1), 1, 3);
    for (std::size_t i = 0; i < kDifficultyToggles.size(); ++i) {
        // Stored even when the toggle is missing, so that positions in the list keep matching the
        // difficulties. A stored value of 7 was clamped to 3 above and switches on the third
        // toggle.
        difficulty_.push_back(PartRef<engine::Toggle>(screen, kDifficultyToggles[i]));
        if (auto* toggle = difficulty_.back().Get())
            toggle->SetIsOn(static_cast<int>(i) + 1 == stored, false);
    }
    subscriptions_.push_back(OnClick(screen, "Button_NewGame", [this] { OnPlay(); }));
    subscriptions_.push_back(OnClick(screen, "Button_Continue", [this] { OnContinue(); }));
    subscriptions_.push_back(OnClick(screen, "Button_Previous", [this] {
        if (auto* c = carousel_.Get())
            c->Forwards();
    }));
    subscriptions_.push_back(OnClick(screen, "Button_Next", [this] {
        if (auto* c = carousel_.Get())
            c->Backward();
    }));
    subscriptions_.push_back(OnClick(screen, "BottomBar/Button_Rules", [this] { OpenRules(); }));
    subscriptions_.push_back(OnClick(screen, "BottomBar/Button_About", [this] { OpenAbout(); }));
    subscriptions_.push_back(
        OnClick(screen, "BottomBar/Button_Leaderboard", [this] { OpenLeaderboard(); }));
    // The own profile, which leads on to the avatar choice and the match history.
    subscriptions_.push_back(
        OnClick(screen, "TopBar/Button_Profile", [] { OpenPlayerProfile({}, {}); }));
    subscriptions_.push_back(OnClick(screen, "TopBar/Button_Achievements", [this] {
        engine::Log::Info("Menu controller AchievementUI");
        OpenOverlay(settings::Storage::Instance().AchievementsScene);
    }));
    subscriptions_.push_back(
        OnClick(screen, "BottomBar/Button_Settings", [this] { ShowSettings(true); }));
    subscriptions_.push_back(OnClick(screen, "BottomBar/Button_Invite",
                                     [] { MainMenuActions::actionInviteFriends.Raise(); }));
    subscriptions_.push_back(
        OnClick(screen, "SettingsPanel/Button_Close", [this] { ShowSettings(false); }));
    // The panel closes first, so that it does not stay open behind the account view.
    subscriptions_.push_back(OnClick(screen, "SettingsPanel/Button_Account", [this] {
        ShowSettings(false);
        engine::Runtime::Current().GetUiEvents().Send("OpenAccountInfoView");
    }));
    // The analytics and advert consent, asked again.
    subscriptions_.push_back(OnClick(screen, "SettingsPanel/Button_Consent", [this] {
        ShowSettings(false);
        engine::Runtime::Current().GetUiEvents().Send("OpenConsentDialog");
    }));
    ConnectSettings();

    ActivateEntryTransition(screen);

    ConnectOnline();
    ConnectStanding();
    // A game file named on the command line, or dropped on the window, opens over the menu.
    if (MenuControllerReplay::HasRequest())
        OpenOverlay(settings::Storage::Instance().ReplayScene);
    if (engine::Runtime::Exists())
        subscriptions_.push_back(engine::Runtime::Current().GetInput().fileDropped.Subscribe(
            [](const std::string& path) { OpenDroppedFile(path); }));
    CheckBadgeNotice();
    // Draws the final state once everything is connected and sets shownTile_, so that Update has
    // nothing to repeat.
    RefreshForTile();
}

// Subscribes before asking for a refresh, so that the answer cannot be missed, and then draws what
// is known already.
void MenuControllerMain::ConnectStanding() {
    ProgressFeed& progress = ScreenFeeds::Instance().Progress();
    subscriptions_.push_back(progress.changed.Subscribe([this] {
        ShowStanding();
        CheckBadgeNotice();
    }));
    // Without a login nothing is requested, and the tiles show the values the feed holds at that
    // point.
    if (LoggedIn())
        progress.Refresh({});
    ShowStanding();
}

void MenuControllerMain::ShowStanding() {
    // The online tiles show the player's score and rank under their rule set.
    const ProgressFeed& progress = ScreenFeeds::Instance().Progress();
    // A missing value becomes a dash, so that it cannot be mistaken for a score or rank of its
    // own.
    auto text = [](int value) {
        return value == ProgressFeed::kNoValue ? std::string("-") : std::to_string(value);
    };
    for (auto [tile, ruleSet] : {std::pair{kStandingBrazilian, rules::RuleSet::Brazilian},
                                 std::pair{kStandingEnglish, rules::RuleSet::English}}) {
        SetText(Object(), std::string(tile) + "/Score", text(progress.PlayerScore(ruleSet)));
        SetText(Object(), std::string(tile) + "/Rank", text(progress.PlayerRank(ruleSet)));
    }
}

// Follows the three things online play depends on: the version verdict, the connection and the
// login. Each event leads to a new evaluation, and the present state is applied once at the end
// because the events report only later changes.
void MenuControllerMain::ConnectOnline() {
    OnlineFeed& online = ScreenFeeds::Instance().Online();
    // A validation that did not succeed changes nothing; the earlier verdict and highlight stay.
    subscriptions_.push_back(online.OnMultiplayerValidation().Subscribe([this](bool validated) {
        if (!validated)
            return;
        CheckMultiplayerValidation();
        PlaceButtonHighlight();
    }));
    // Passing true does not unlock anything by itself. EnableMultiplayer asks the feed again, so
    // going offline closes online play through this same call.
    subscriptions_.push_back(online.onlineChanged.Subscribe([this](bool on) {
        ShowOnlineState(on);
        EnableMultiplayer(true);
    }));
    // A failed login passes false and closes online play whatever the other conditions say.
    if (session::SessionServices* services = Services(); services && services->account)
        subscriptions_.push_back(services->account->OnLogin().Subscribe(
            [this](bool success) { EnableMultiplayer(success); }));
    // Online play waits for the version gate and a login.
    if (online.IsInitialized())
        CheckMultiplayerValidation();
    else
        SetMpButtonsInteractivity(false);
    ShowOnlineState(online.Online());
    SetTextKey(Object(), kOnlineLabel, LocalizationKeys::LOCA_MULTIPLAYER_BUTTON_TEXT);
    PlaceButtonHighlight();
    // The indicator follows the backend while the menu is shown.
    StartRoutine([]() -> engine::Routine {
        for (;;) {
            // Checked before the wait, so the first check does not come ten seconds late. The
            // result arrives through onlineChanged and not as a return value.
            ScreenFeeds::Instance().Online().CheckReachability();
            co_await engine::WaitSeconds{kReachabilityInterval};
        }
    }());
}

// Puts the stored value on each switch before subscribing to it, so that filling the panel does
// not count as a choice by the player. Switches the scene lacks are skipped.
void MenuControllerMain::ConnectSettings() {
    engine::SceneObject& screen = Object();
    toggleBlack_ = PartRef<engine::Toggle>(screen, "SettingsPanel/Toggle_Black");
    toggleWhite_ = PartRef<engine::Toggle>(screen, "SettingsPanel/Toggle_White");
    toggleAudio_ = PartRef<engine::Toggle>(screen, "SettingsPanel/Toggle_Audio");
    toggleAnimation_ = PartRef<engine::Toggle>(screen, "SettingsPanel/Toggle_Animation");

    if (auto* audio = toggleAudio_.Get()) {
        audio->SetIsOn(SoundOn(), false);
        subscriptions_.push_back(audio->onValueChanged.Subscribe(
            [](bool on) { MainMenuActions::actionAudioToggle.Raise(on); }));
    }
    if (auto* animation = toggleAnimation_.Get()) {
        // A preference never written counts as on. SetAnimationSetting uses the same default, and
        // the two must agree or switch and text would differ.
        animation->SetIsOn(engine::PreferenceStore::Get().GetInt(
                               settings::SessionPrefKeys::ANIMATION_ACTIVE, 1) == 1,
                           false);
        subscriptions_.push_back(animation->onValueChanged.Subscribe(
            [](bool on) { MainMenuActions::actionAnimationToggle.Raise(on); }));
    }
    // Each tap goes on to the next style; the switch shows on for either kind of names.
    if (auto* coordinates = Part<engine::Toggle>(screen, "SettingsPanel/Toggle_Coordinates")) {
        coordinates->SetIsOn(settings::StoredCoordinateStyle() != settings::CoordinateStyle::Off,
                             false);
        // The event's own value is ignored, because one switch steps through more than two styles
        // and the stored style decides what comes next.
        subscriptions_.push_back(coordinates->onValueChanged.Subscribe([this, coordinates](bool) {
            const auto style = settings::NextCoordinateStyle(settings::StoredCoordinateStyle());
            settings::StoreCoordinateStyle(style);
            // A tap flips the switch off even when the next style is a visible one, so it is put
            // right here. This must not notify, or the handler would run again and skip a style.
            coordinates->SetIsOn(style != settings::CoordinateStyle::Off, false);
            SetCoordinatesSetting();
        }));
    }
    const auto color = settings::Storage::GetColorSelectionCurrent();
    // Shared by both colour switches. The chosen colour is captured by value, since the handler
    // outlives this helper's arguments.
    auto connectColor = [this](engine::Toggle* toggle, settings::ColorSelectionTypes which,
                               bool on) {
        if (!toggle)
            return;
        toggle->SetIsOn(on, false);
        subscriptions_.push_back(toggle->onValueChanged.Subscribe([which](bool isOn) {
            // A switch going off is no choice; only the one going on stores a colour.
            if (!isOn)
                return;
            // Stored before the action is raised, so handlers that read the storage find the new
            // colour.
            settings::Storage::SetColorSelectionCurrent(which);
            MainMenuActions::actionColorSelection.Raise(which);
        }));
    };
    connectColor(toggleBlack_.Get(), settings::ColorSelectionTypes::Black,
                 color == settings::ColorSelectionTypes::Black);
    connectColor(toggleWhite_.Get(), settings::ColorSelectionTypes::White,
                 color == settings::ColorSelectionTypes::White);

    // The texts follow the session's events and not the switches, so they also match a change made
    // elsewhere.
    subscriptions_.push_back(
        session::GameMode::soundSettingChange.Subscribe([this] { SetSoundSetting(); }));
    subscriptions_.push_back(
        session::GameMode::animationSettingChange.Subscribe([this] { SetAnimationSetting(); }));
    SetSoundSetting();
    SetAnimationSetting();
    SetCoordinatesSetting();
}

// Many handlers hold a raw pointer to this component, so the subscriptions must not outlive it.
void MenuControllerMain::OnDestroy() {
    subscriptions_.clear();
}

// Comparing with the tile drawn last catches a move of the carousel however it came about, without
// a signal from it.
void MenuControllerMain::Update(float) {
    if (CurrentTile() != shownTile_)
        RefreshForTile();
}

// The tiles are the children of the carousel's first child. The result is null when the carousel
// is missing or has no children, when the index is out of range, or when the child is no tile, and
// callers must expect that.
MenuControllerCarouselTile* MenuControllerMain::CurrentTile() const {
    MenuControllerCarousel* carousel = carousel_.Get();
    if (!carousel || carousel->Object().Children().empty())
        return nullptr;
    auto& tiles = carousel->Object().Children().front()->Children();
    // A negative element turns into a huge unsigned number here, so the single comparison below
    // rejects it as well.
    const auto index = static_cast<std::size_t>(carousel->CurrentElement);
    return index < tiles.size() ? tiles[index]->GetComponent<MenuControllerCarouselTile>()
                                : nullptr;
}

// Redraws all that depends on the tile, the online permission or the saved game. It sets every
// part in both directions, so it can be called at any time and in any state. Without a tile the
// computer version is shown.
void MenuControllerMain::RefreshForTile() {
    engine::SceneObject& screen = Object();
    const MenuControllerCarouselTile* tile = CurrentTile();
    shownTile_ = tile;
    const bool online = tile && tile->carouselTileTuple.IsMultiplayer;
    SetActive(screen, "Difficulty", !online);
    // The first case that applies wins. The update text appears only after the online feed is
    // initialised, since before that a version not allowed may merely be one not checked yet.
    SetTextKey(screen, "Caption",
               !online               ? "menu_choose_difficulty"
               : multiplayerEnabled_ ? "menu_online"
               : !versionAllowed_ && ScreenFeeds::Instance().Online().IsInitialized()
                   ? LocalizationKeys::LOCA_UPDATE_AVAILABLE_TEXT
                   : "menu_offline_hint");
    // The play button's face: its online part (label and highlight anchor) or its computer part.
    SetActive(screen, kOnlineAnchor, online);
    SetActive(screen, kComputerAnchor, !online);
    SetActive(screen, "Button_NewGame/Label", !online);
    // A game against the computer can be started in any state; only online tiles depend on the
    // permission.
    const bool playable = !online || multiplayerEnabled_;
    SetInteractable(screen, "Button_NewGame", playable);
    SetSprite(screen, "Button_NewGame",
              playable ? "Textures/BTN_Primary" : "Textures/BTN_Disabled");
    // The saved game continues on the computer tile of its rule set, the one stored last.
    const bool continueHere =
        savedGame_ && tile && !online &&
        tile->carouselTileTuple.RuleSet == rules::RulesSetConfig::GetRuleSet();
    // With a saved English game, the button shows on the English computer tile and disappears on
    // the Brazilian one and on both online tiles.
    SetActive(screen, "Button_Continue", continueHere);
}

// The flag says that a saved game exists: true lets the button appear on the matching tile, false
// hides it.
void MenuControllerMain::HideContinueButton(bool active) {
    savedGame_ = active;
    RefreshForTile();
}

// The rule set is stored first on both paths, so that matchmaking and a new game alike start with
// the tile's rules.
void MenuControllerMain::OnPlay() {
    const MenuControllerCarouselTile* tile = CurrentTile();
    if (!tile)
        return;
    rules::RulesSetConfig::SetRuleSet(tile->carouselTileTuple.RuleSet);
    if (tile->carouselTileTuple.IsMultiplayer) {
        MainMenuActions::actionMatchmaking.Raise();
        return;
    }
    // Stays 1 when no toggle is on; if several were on, the last would win. With only the third
    // on, the result is 3.
    int difficulty = 1;
    for (std::size_t i = 0; i < difficulty_.size(); ++i)
        if (engine::Toggle* toggle = difficulty_[i].Get(); toggle && toggle->IsOn())
            difficulty = static_cast<int>(i) + 1;
    OnActionNewGame(difficulty);
}

// The difficulty is announced and saved before the new game is raised, so that it is in place when
// the game's handlers run. Start reads the saved value to preselect the toggle on the next visit.
void MenuControllerMain::OnActionNewGame(int difficulty) {
    MainMenuActions::actionDifficulty.Raise(difficulty);
    auto& prefs = engine::PreferenceStore::Get();
    prefs.SetInt(settings::SessionPrefKeys::DIFFICULTY, difficulty);
    prefs.Save();
    MainMenuActions::actionNewGame.Raise();
}

// The button shows only where the tile's rule set equals the stored one, so storing it again keeps
// the two in step should the carousel have just moved.
void MenuControllerMain::OnContinue() {
    if (const MenuControllerCarouselTile* tile = CurrentTile())
        rules::RulesSetConfig::SetRuleSet(tile->carouselTileTuple.RuleSet);
    MainMenuActions::actionContinueGame.Raise();
}

void MenuControllerMain::SetSoundSetting() {
    const bool on = SoundOn();
    SetTextKey(Object(), "SettingsPanel/Text_Audio", on ? "audio_on" : "audio_off");
}

void MenuControllerMain::SetAnimationSetting() {
    const bool on =
        engine::PreferenceStore::Get().GetInt(settings::SessionPrefKeys::ANIMATION_ACTIVE, 1) == 1;
    // Borrows the sound switch's texts for on and off.
    SetTextKey(Object(), "SettingsPanel/Text_Animation", on ? "audio_on" : "audio_off");
}

void MenuControllerMain::SetCoordinatesSetting() {
    // Indexed by the numeric value of CoordinateStyle, so the order must match the enum. A further
    // style needs an entry here, or the lookup reads past the end.
    static constexpr const char* kKeys[] = {"audio_off", "settings_coordinates_edges",
                                            "settings_coordinates_numbers"};
    SetTextKey(Object(), "SettingsPanel/Text_Coordinates",
               kKeys[static_cast<int>(settings::StoredCoordinateStyle())]);
}

void MenuControllerMain::ShowSettings(bool shown) {
    SetActive(Object(), "SettingsPanel", shown);
}

// Completes at most once per visit. It is called every second because the login may come only
// after the menu is shown.
void MenuControllerMain::CheckName() {
    // Without a login the flag stays unset, so the next tick tries again.
    if (NamePopupShown || !LoggedIn())
        return;
    // Needs no null test: LoggedIn has just found both the services and the account.
    session::SessionServices* services = Services();
    // Returning from the avatar choice shows the popup even to a player who already has a name.
    bool show = settings::BoardingSetupStates::IsComingFromAvatarSelection();
    if (services->account->DisplayName().empty()) {
        // A player without a name gets a random avatar once, not on every visit.
        ProgressFeed& progress = ScreenFeeds::Instance().Progress();
        if (progress.AvatarIsDefault())
            progress.PickRandomAvatar();
        show = true;
    }
    // Queued, so that it waits its turn behind the consent dialog of a first start.
    if (show && engine::Runtime::Exists())
        if (engine::SceneObject* popup =
                engine::Runtime::Current().GetPopups().Create("FirstPopup"))
            engine::Runtime::Current().GetPopups().ShowOrEnqueue(*popup);
    // Set even when nothing had to be shown, which ends the checks until OnShowView clears it.
    NamePopupShown = true;
}

// Starts a new visit: the flag is cleared and the check runs at once, without waiting for the next
// tick.
void MenuControllerMain::OnShowView() {
    NamePopupShown = false;
    CheckName();
}

// Takes over the version verdict and closes online play before deciding anew, so that an earlier
// permission does not survive a verdict that forbids it.
void MenuControllerMain::CheckMultiplayerValidation() {
    versionAllowed_ = ScreenFeeds::Instance().Online().IsValidForMultiplayer();
    SetMpButtonsInteractivity(false);
    if (!versionAllowed_) {
        ShowUpdateNotice();
        return;
    }
    // Without a login the login's answer enables them.
    if (LoggedIn())
        EnableMultiplayer(true);
}

// All four conditions must hold. A successful login with an allowed version still leaves the
// button disabled while the backend is offline; the next onlineChanged event evaluates it again.
void MenuControllerMain::EnableMultiplayer(bool success) {
    SetMpButtonsInteractivity(success && versionAllowed_ && LoggedIn() &&
                              ScreenFeeds::Instance().Online().Online());
}

void MenuControllerMain::DisableMultiplayer() {
    SetMpButtonsInteractivity(false);
}

// Enabling and disabling both pass through here, so the stored flag and the visible button change
// together.
void MenuControllerMain::SetMpButtonsInteractivity(bool interactable) {
    multiplayerEnabled_ = interactable;
    RefreshForTile();
}

void MenuControllerMain::ShowUpdateNotice() {
    // One notice at a time, however often the versions change while it is open.
    if (updateNotice_)
        return;
    PopupManager* popups = PopupManager::Instance();
    engine::SceneObject* notice =
        popups ? popups->ShowPopUpMessage(Localized(LocalizationKeys::LOCA_UPDATE_AVAILABLE_TEXT),
                                          Localized(LocalizationKeys::LOCA_UPDATE_AVAILABLE_TITLE))
               : nullptr;
    // Remembered for the check at the top. When no popup could be shown the reference stays empty,
    // the text goes to the log, and a later verdict may try again.
    if (notice)
        updateNotice_ = notice->Handle();
    else
        engine::Log::Warning("[Menu Controller Main] " +
                             Localized(LocalizationKeys::LOCA_UPDATE_AVAILABLE_TEXT));
}

// The order matters: rescue the label, remove the old highlight, hand over the version gate, then
// show the new highlight. Without a board view nothing is moved.
void MenuControllerMain::PlaceButtonHighlight() {
    BoardView* view = BoardView::Instance();
    if (!view)
        return;
    // A new verdict moves the highlight: the label goes back to its button first, so that it
    // is not removed with the old highlight.
    engine::SceneObject* anchor = Object().FindChild(kOnlineAnchor);
    if (engine::SceneObject* label = engine::FindWithTag(BoardView::TAG_BUTTON_NEW_LABEL);
        label && anchor)
        label->SetParent(anchor);
    BoardView::DestroyAllWithTag(BoardView::TAG_BUTTON_HIGHLIGHT);
    view->SetVersionGate(&ScreenFeeds::Instance().Online());
    view->ShowButtonHighlight(nullptr);
}

// The event for other listeners needs a running engine; the indicator's dot and text are set in
// either case.
void MenuControllerMain::ShowOnlineState(bool online) {
    if (engine::Runtime::Exists())
        engine::Runtime::Current().GetUiEvents().Send(online ? "OnlineState" : "OfflineState");
    engine::SceneObject& screen = Object();
    SetSprite(screen, "TopBar/OnlineIndicator/Dot",
              online ? "Textures/ICO_OnlineDot" : "Textures/ICO_OfflineDot");
    SetTextKey(screen, "TopBar/OnlineIndicator/Label", online ? "menu_online" : "menu_offline");
}

// Shows the badge popup once per preference store. It runs at the start and after each progress
// change, since the unlock may become known only later.
void MenuControllerMain::CheckBadgeNotice() {
    auto& prefs = engine::PreferenceStore::Get();
    if (prefs.GetInt(BADGE_POPUP_KEY, 0) == 1 ||
        !ScreenFeeds::Instance().Progress().BadgeUnlocked())
        return;
    engine::SceneObject* popup = engine::Runtime::Current().GetPopups().Create("BadgeUnlock");
    if (!popup)
        return;  // without the popup the notice waits for a later visit
    engine::Runtime::Current().GetPopups().Show(*popup);
    // Written only after the popup is shown, so a failed creation does not use up the single
    // notice.
    prefs.SetInt(BADGE_POPUP_KEY, 1);
    prefs.Save();
}

void MenuControllerMain::OpenRules() {
    OpenOverlay(settings::Storage::Instance().RulesScene);
}

void MenuControllerMain::OpenLeaderboard() {
    OpenOverlay(settings::Storage::Instance().LeaderboardScene);
}

void MenuControllerMain::OpenAbout() {
    OpenOverlay(settings::Storage::Instance().AboutScene);
}

// A scene that is already loaded is not loaded again, so a repeated tap gives one overlay.
// Additive loading keeps the menu alive underneath.
void MenuControllerMain::OpenOverlay(const std::string& scene) {
    engine::SceneManager& scenes = engine::Scenes();
    if (!scenes.GetScene(scene))
        scenes.LoadScene(scene, engine::LoadSceneMode::Additive);
}

}  // namespace ui
