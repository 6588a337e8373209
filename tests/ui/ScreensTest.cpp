#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <tuple>

#include "LocalizationFixture.h"
#include "engine/PreferenceStore.h"
#include "engine/Resources.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "rules/RuleSet.h"
#include "session/GameMode.h"
#include "session/ScreenViews.h"
#include "settings/PlayerPrefKeys.h"
#include "ui/UiComponents.h"
#include "ui/popups/PopupManager.h"
#include "ui/screens/MenuControllerCarousel.h"
#include "ui/screens/MenuControllerGame.h"
#include "ui/screens/MenuControllerMain.h"
#include "ui/screens/MenuControllerResult.h"
#include "ui/screens/MenuControllerRules.h"
#include "ui/screens/ScreenFeeds.h"
#include "ui/screens/ScreenParts.h"

namespace ui::test {
namespace {

using engine::SceneObject;

// The shipped scenes and texts, with a fresh preference store.
class ScreensTest : public LocalizationFixture {
  protected:
    // The rule set is written straight into the shared data because an earlier test may have left
    // another one there. Tests that need English set it before they load a scene.
    ScreensTest() {
        engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
        engine::Resources::Get().SetRoot(SOURCE_ASSETS);
        RegisterUiComponents();
        rules::RulesData::Instance().activeRuleSet = rules::RuleSet::Brazilian;
    }
    // The store and the rule set outlive the fixture, so both are put back for whichever test
    // comes next.
    ~ScreensTest() override {
        engine::PreferenceStore::Install(nullptr);
        rules::RulesData::Instance().activeRuleSet = rules::RuleSet::Brazilian;
    }
    // Loads a shipped scene and lets it start and settle.
    SceneObject& Load(const std::string& scene, int frames = 30) {
        runtime_.Scenes().LoadScene(scene);
        Frames(frames);
        // The reference belongs to the scene just loaded. After another Load, objects have to be
        // fetched again.
        return *runtime_.Scenes().Find("Canvas");
    }
    // The path must exist and carry a T: EXPECT_NE names a wrong path in the report but doesn't
    // leave the function, and the pointer is used right after it.
    template <typename T>
    T& At(const std::string& path) {
        SceneObject* object = runtime_.Scenes().Find("Canvas/" + path);
        EXPECT_NE(object, nullptr) << path;
        return *object->GetComponent<T>();
    }
    // A missing object counts as inactive, so this can be asked about a path without looking it up
    // first.
    bool Active(const std::string& path) {
        SceneObject* object = runtime_.Scenes().Find("Canvas/" + path);
        return object && object->ActiveInHierarchy();
    }
    std::string TextAt(const std::string& path) { return At<engine::Text>(path).Value(); }
    void Tap(const std::string& path) { At<engine::Button>(path).Click(); }
    // Whether the button takes taps (its component is switched off when not).
    bool Interactable(const std::string& path) { return At<engine::Button>(path).Enabled(); }
};

TEST(CarouselTileScale, FollowsTheFadeAndNeverDividesByAnEmptySpan) {
    // The scale starts as 1 - distance / total: 160 of 480 leaves 2/3. Beyond d0 a second fade is
    // multiplied in: at 320 the first part is 1/3, the tile is 320 - 240 = 80 past d0, the fade
    // span is 0.8 * 480 - 240 = 144, so 1/3 * (1 - 80/144) is about 0.148. A span of zero or less
    // must not be divided by.
    struct Case {
        float distance, total, minimum, expected;
    } cases[] = {
        {0, 480, 160, 1.0f},                            // the centre tile
        {160, 480, 160, 1.0f - 1.0f / 3},               // one tile away
        {320, 480, 160, 1.0f / 3 - (80.0f / 144) / 3},  // beyond d0 = 240: faded further
        {700, 480, 160, 0.0f},                          // far out
        {100, 0, 0, 1.0f},                              // before the first layout
        {360, 400, 40, 0.0f},  // fade span 0.8 T - d0 negative: hidden beyond d0
        {10, 400, 40, 1.0f - 10.0f / 400},
    };
    for (const Case& c : cases) {
        const float s = ui::CarouselTileScale(c.distance, c.total, c.minimum);
        // Before the first layout the total is 0, where a plain division would give infinity or
        // NaN.
        EXPECT_TRUE(std::isfinite(s));
        EXPECT_NEAR(s, c.expected, 1e-4) << c.distance << " " << c.total << " " << c.minimum;
    }
}

TEST(WinningExplanation, TheFirstMatchingConditionNamesTheText) {
    using rules::GameEnd;
    using rules::Players;
    // A player who left comes before a timeout, a timeout before a full capture, and what remains
    // is a blocked side: the third case has 12 lost pieces and a timeout as well, yet names the
    // leaver. The loser's count decides between capture and block, so 12 of 12 is a capture and 11
    // is a block. Keys are compared exactly, including the space that ends one of them.
    struct Case {
        GameEnd winner;
        int lost1, lost2;
        bool timedOut, left;
        Players leaver;
        const char* key;
    } cases[] = {
        {GameEnd::Player2Wins, 12, 3, false, false, Players::None,
         "txt_win_condition_capture_player"},
        {GameEnd::Player2Wins, 11, 3, false, false, Players::None,
         "txt_win_condition_block_player"},
        {GameEnd::Player2Wins, 12, 3, true, true, Players::Player1,
         "txt_win_condition_opponentLeft"},
        {GameEnd::Player2Wins, 2, 3, true, false, Players::None,
         "txt_win_condition_timeout_opponent"},
        {GameEnd::Player1Wins, 0, 5, true, true, Players::Player2, "txt_win_indicator_opponent"},
        {GameEnd::Player1Wins, 0, 5, true, false, Players::None, "txt_win_condition_timeout_self "},
        {GameEnd::Player1Wins, 0, 12, false, false, Players::None,
         "txt_win_condition_capture_opponent"},
        {GameEnd::Player1Wins, 0, 4, false, false, Players::None,
         "txt_win_condition_block_opponent"},
        {GameEnd::Draw, 3, 3, false, false, Players::None, "txt_win_condition_draw"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            ui::WinningExplanationKey(c.winner, c.lost1, c.lost2, 12, c.timedOut, c.left, c.leaver),
            c.key);
    // A value outside the enum is refused with an exception instead of being given some text.
    EXPECT_THROW(
        ui::WinningExplanationKey(static_cast<GameEnd>(7), 0, 0, 12, false, false, Players::None),
        std::invalid_argument);
}

TEST(TurnTimer, RingFramesAreClampedToTheSheet) {
    // The sheet has frames 0 to 12, so 0.5 gives 6. A fraction of 0.05 is 0.6 of a frame and
    // already shows frame 1. Values outside 0 to 1 stop at the ends, and NaN, which has no
    // meaningful integer value, gives frame 0.
    for (auto [fraction, frame] :
         {std::pair{-1.0f, 0}, {0.0f, 0}, {0.05f, 1}, {0.5f, 6}, {1.0f, 12}, {3.0f, 12}, {NAN, 0}})
        EXPECT_EQ(ui::MenuControllerGame::TimerFrame(fraction), frame) << fraction;
}

TEST(AvatarSprite, SelectionIdsMapToTheSheetAndAnythingElseToTheDefault) {
    // The whole text must be a number from 0 to 11, written with two digits in the sprite name. 12
    // is the first one past the end, "3x" has something left over, and the last id doesn't fit in
    // a 32-bit integer; each of these falls back to the default without an error.
    for (auto [id, sprite] : {std::pair{"0", "Textures/AVT_00"},
                              {"7", "Textures/AVT_07"},
                              {"11", "Textures/AVT_11"},
                              {"12", "Textures/AVT_Default"},
                              {"-1", "Textures/AVT_Default"},
                              {"", "Textures/AVT_Default"},
                              {"3x", "Textures/AVT_Default"},
                              {"99999999999", "Textures/AVT_Default"}})
        EXPECT_EQ(ui::AvatarSprite(id), sprite) << id;
}

TEST_F(ScreensTest, GameAndResultScreensShowBothAvatars) {
    // Only player 1 is given an avatar here, so the other card shows what a screen has before
    // anybody sets it.
    Load("Game").GetComponent<MenuControllerGame>()->SetAvatarPlayer1("4");
    EXPECT_EQ(At<engine::Image>("PlayerCard1/Avatar").Sprite(), "Textures/AVT_04");
    EXPECT_EQ(At<engine::Image>("PlayerCard2/Avatar").Sprite(), "Textures/AVT_Default");
    auto* result = Load("Result").GetComponent<MenuControllerResult>();
    result->SetAvatarPlayer1("11");
    // An id that isn't a number ends at the same default picture.
    result->SetAvatarPlayer2("zz");
    EXPECT_EQ(At<engine::Image>("Panel/Player1/Avatar").Sprite(), "Textures/AVT_11");
    EXPECT_EQ(At<engine::Image>("Panel/Player2/Avatar").Sprite(), "Textures/AVT_Default");
}

TEST_F(ScreensTest, CarouselStepsWrapEndlesslyAndTheMenuComesBackToTheLastTile) {
    Load("MainMenu");
    auto& carousel = At<MenuControllerCarousel>("Carousel");
    EXPECT_EQ(carousel.CurrentElement, 0);
    ASSERT_FLOAT_EQ(carousel.ElementDistance, 160.0f);
    // Each step gets 30 frames to settle before the next tap, so the nine taps count as nine
    // separate steps.
    for (int i = 0; i < 9; ++i) {
        Tap("Button_Next");
        Frames(30);
    }
    // Nine steps over four tiles go round twice and end one further on, at tile 1.
    EXPECT_EQ(carousel.CurrentElement, 9 % 4);
    // The four tiles always sit one step apart around the centre, without a gap.
    std::vector<float> at = carousel.DistReposition;
    // After wrapping, the tiles' order in the list no longer follows their place on the screen, so
    // a sorted copy is compared. Four tiles with gaps of 160 span 480, the total used in the scale
    // cases above.
    std::sort(at.begin(), at.end());
    for (std::size_t i = 1; i < at.size(); ++i)
        EXPECT_NEAR(at[i] - at[i - 1], 160.0f, 0.5f);
    EXPECT_NEAR(carousel.Distance[carousel.CurrentElement], 0.0f, 0.5f);

    // Going to another scene and back builds a new carousel. That it opens at 1 shows that the
    // choice is kept outside the scene.
    runtime_.Scenes().LoadScene("Rules");
    Frames(2);
    Load("MainMenu");
    auto& again = At<MenuControllerCarousel>("Carousel");
    EXPECT_EQ(again.CurrentElement, 1);
    // Dragging the tiles to the right by more than the threshold steps to the left tile.
    again.OnBeginDrag({});
    // The pointer goes 100 units to the right, which pulls the left neighbour into the centre:
    // from tile 1 to tile 0.
    again.OnDrag({{0, 0}, {100, 0}});
    again.OnEndDrag({});
    Frames(40);
    EXPECT_EQ(again.CurrentElement, 0);
}

TEST_F(ScreensTest, ASavedGameContinuesOnlyFromTheComputerTileOfItsRuleSet) {
    rules::RulesSetConfig::SetRuleSet(rules::RuleSet::English);
    SceneObject& canvas = Load("MainMenu");
    auto* menu = canvas.GetComponent<MenuControllerMain>();
    // In spite of the name, true lets the button appear and false hides it. Even with true it
    // shows only on the tile that fits the saved game's rule set, here English.
    menu->HideContinueButton(true);
    EXPECT_FALSE(Active("Button_Continue"));  // Brazilian computer tile
    Tap("Button_Next");
    Frames(30);
    EXPECT_TRUE(Active("Button_Continue"));  // English computer tile
    Tap("Button_Next");
    Frames(30);
    EXPECT_FALSE(Active("Button_Continue"));  // online
    Tap("Button_Previous");
    Frames(30);
    // Back on the English tile, where the button was visible before, so its absence now comes from
    // the call and not from the tile.
    menu->HideContinueButton(false);
    EXPECT_FALSE(Active("Button_Continue"));
    menu->HideContinueButton(true);
    int continued = 0;
    auto sub = session::MainMenuActions::actionContinueGame.Subscribe([&] { ++continued; });
    Tap("Button_Continue");
    EXPECT_EQ(continued, 1);
}

TEST_F(ScreensTest, AHardGameFromTheBrazilianTileStoresRuleSetAndDifficulty) {
    rules::RulesSetConfig::SetRuleSet(rules::RuleSet::English);
    Load("MainMenu");
    // Both handlers write into one list, so the comparison also checks their order: the difficulty
    // must be known before the new game is announced.
    std::vector<std::string> raised;
    auto s1 = session::MainMenuActions::actionDifficulty.Subscribe(
        [&](int d) { raised.push_back("difficulty " + std::to_string(d)); });
    auto s2 = session::MainMenuActions::actionNewGame.Subscribe([&] { raised.push_back("new"); });
    At<engine::Toggle>("Difficulty/Toggle_Hard").SetIsOn(true);
    Tap("Button_NewGame");
    EXPECT_EQ(raised, (std::vector<std::string>{"difficulty 3", "new"}));
    auto& prefs = engine::PreferenceStore::Get();
    EXPECT_EQ(prefs.GetInt(settings::SessionPrefKeys::DIFFICULTY), 3);
    // English was stored at the start. The menu opens on the Brazilian tile, and starting from
    // there replaces the stored rule set.
    EXPECT_EQ(prefs.GetString(rules::RulesSetConfig::RULE_SET_KEY), "Brazilian");
    // The next visit offers the same difficulty again.
    Load("MainMenu");
    EXPECT_TRUE(At<engine::Toggle>("Difficulty/Toggle_Hard").IsOn());
}

TEST_F(ScreensTest, OfflineTheOnlineTilesCannotStartMatchmaking) {
    Load("MainMenu");
    int matchmaking = 0;
    auto sub = session::MainMenuActions::actionMatchmaking.Subscribe([&] { ++matchmaking; });
    // Two steps lead to the third tile, the first online one. The second tap comes without waiting
    // for the first movement to finish.
    Tap("Button_Next");
    Tap("Button_Next");
    Frames(30);
    EXPECT_FALSE(Active("Difficulty"));
    // This test installs no online feed and no account, and without them the button must stay
    // switched off.
    EXPECT_FALSE(Interactable("Button_NewGame"));
    EXPECT_TRUE(Logged("OfflineState") || TextAt("TopBar/OnlineIndicator/Label") == "Offline");
    // Merely moving to the online tile must not begin a search.
    EXPECT_EQ(matchmaking, 0);
}

TEST_F(ScreensTest, SettingsTogglesRaiseTheMenuActionsAndStoreTheColour) {
    StartService("EN");
    Load("MainMenu");
    std::vector<std::string> raised;
    auto s1 = session::MainMenuActions::actionColorSelection.Subscribe(
        [&](settings::ColorSelectionTypes c) {
            raised.push_back("colour " + std::to_string(int(c)));
        });
    auto s2 = session::MainMenuActions::actionAnimationToggle.Subscribe(
        [&](bool on) { raised.push_back(std::string("animation ") + (on ? "on" : "off")); });
    Tap("BottomBar/Button_Settings");
    Frames(1);
    // With a fresh store nothing has been chosen yet, so black is the default colour.
    EXPECT_TRUE(At<engine::Toggle>("SettingsPanel/Toggle_Black").IsOn());
    EXPECT_EQ(TextAt("SettingsPanel/Text_Animation"), "On");
    At<engine::Toggle>("SettingsPanel/Toggle_White").SetIsOn(true);
    At<engine::Toggle>("SettingsPanel/Toggle_Animation").SetIsOn(false);
    // Switching to white raises a single colour action; the black toggle going off with it adds
    // none.
    EXPECT_EQ(raised, (std::vector<std::string>{"colour 1", "animation off"}));
    EXPECT_EQ(engine::PreferenceStore::Get().GetInt(settings::SessionPrefKeys::COLOR_SELECTION), 1);
}

// SetAccount keeps a reference to its login flag, so the flag has to outlive the account. A
// constant at this level does; a plain true passed to the constructor would be gone when the
// statement ends.
constexpr bool kLoggedIn = true;

// An account whose login and display name the test decides.
class SetAccount : public session::AccountService {
  public:
    // The flag is held by reference so that a test can log the player in or out after the account
    // has been handed over.
    SetAccount(const bool& loggedIn, std::string name)
        : loggedIn_(loggedIn), name_(std::move(name)) {}
    bool IsLoggedIn() const override { return loggedIn_; }
    // Logging in is left to the test: it changes the flag and raises OnLogin itself.
    void Login() override {}
    bool AnyLinked() const override { return true; }
    std::string DisplayName() const override { return name_; }
    engine::Event<bool>& OnLogin() override { return onLogin_; }

  private:
    const bool& loggedIn_;
    std::string name_;
    engine::Event<bool> onLogin_;
};

// The avatar counts as the default until the first pick, as it would for a real player. The
// counter belongs to the test, which must remove this feed before the counter goes out of scope.
class CountingAvatars : public ProgressFeed {
  public:
    explicit CountingAvatars(int& picks) : picks_(picks) {}
    bool AvatarIsDefault() const override { return picks_ == 0; }
    void PickRandomAvatar() override { ++picks_; }

  private:
    int& picks_;
};

TEST_F(ScreensTest, ANamelessPlayerGetsARandomAvatarOnlyWhileTheAvatarIsTheDefault) {
    auto& mode = NewObject("GameController").AddComponent<session::GameMode>();
    session::SessionServices services;
    services.account = std::make_unique<SetAccount>(kLoggedIn, "");  // without a name
    mode.SetServices(std::move(services));
    int picks = 0;
    ScreenFeeds::Instance().SetProgress(std::make_unique<CountingAvatars>(picks));
    // Loading the menu replaces the current scene, so the object with the account has to be kept
    // across loads.
    runtime_.Scenes().DontDestroyOnLoad(mode.Object());
    SceneObject& canvas = Load("MainMenu", 200);  // more than three checks of the name
    EXPECT_EQ(picks, 1);
    // Showing the view again and loading the menu anew are two more occasions for a pick; the
    // count must stay at one.
    canvas.GetComponent<MenuControllerMain>()->OnShowView();
    Load("MainMenu", 120);
    EXPECT_EQ(picks, 1);
    // The feed refers to the local counter, so it is taken out before the test returns.
    ScreenFeeds::Instance().SetProgress(nullptr);
}

// The online state as the test sets it; it counts the reachability checks.
class SetOnlineFeed : public OnlineFeed {
  public:
    bool Online() const override { return online; }
    void CheckReachability() override { ++checks; }
    bool IsInitialized() const override { return initialized; }
    bool IsValidForMultiplayer() const override { return valid; }
    engine::Event<bool>& OnMultiplayerValidation() override { return validation; }

    // The operator changes the accepted versions while the game runs.
    void Validate(bool isValid) {
        // The state is set before the event, because listeners ask for it while the event is being
        // raised. The raised true says that the check succeeded, not that the version is accepted:
        // Validate(false) raises true as well.
        initialized = true;
        valid = isValid;
        validation.Raise(true);
    }
    void SetOnline(bool on) {
        // As in Validate, the state comes first and the event second.
        online = on;
        onlineChanged.Raise(on);
    }

    // The tests change these fields directly when no event should be raised, for example before
    // the menu is loaded.
    bool online = true, initialized = true, valid = true;
    int checks = 0;
    engine::Event<bool> validation;
};

// The main menu with the online tile centred, a popup manager for the update notice and a
// match controller holding the account.
class MainMenuOnlineTest : public ScreensTest {
  protected:
    MainMenuOnlineTest() {
        StartService("EN");
        NewObject("PopupManager").AddComponent<PopupManager>();
        auto& mode = NewObject("GameController").AddComponent<session::GameMode>();
        session::SessionServices services;
        // The account refers to the fixture's own flag, so setting loggedIn in a test changes the
        // account's answer at once.
        services.account = std::make_unique<SetAccount>(loggedIn, "Ada");
        mode.SetServices(std::move(services));
        runtime_.Scenes().DontDestroyOnLoad(mode.Object());
        auto feed = std::make_unique<SetOnlineFeed>();
        // The pointer is taken before the ownership moves to ScreenFeeds. It stays usable until
        // the destructor replaces the feed.
        online = feed.get();
        ScreenFeeds::Instance().SetOnline(std::move(feed));
    }
    ~MainMenuOnlineTest() override { ScreenFeeds::Instance().SetOnline(nullptr); }

    // Two steps from the first tile, then half a second of frames for the tiles to come to rest.
    void ShowOnlineTile() {
        Load("MainMenu");
        Tap("Button_Next");
        Tap("Button_Next");
        Frames(30);
    }
    // A notice is counted by its name among the direct children of the canvas, so one placed
    // deeper would not be found.
    long UpdateNotices() {
        const auto& children = runtime_.Scenes().Find("Canvas")->Children();
        return std::count_if(children.begin(), children.end(),
                             [](const auto& c) { return c->Name() == "Panel_PopUp_Message"; });
    }
    session::AccountService& Account() {
        return *session::GameMode::Instance()->Services().account;
    }

    bool loggedIn = true;
    SetOnlineFeed* online = nullptr;
};

TEST_F(MainMenuOnlineTest, TheOnlineButtonFollowsTheVersionGateWhileTheMenuIsShown) {
    ShowOnlineTile();
    EXPECT_TRUE(Interactable("Button_NewGame"));
    EXPECT_TRUE(Active("Button_NewGame/Anchor_Online"));
    EXPECT_FALSE(Active("Button_NewGame/Label"));
    EXPECT_EQ(UpdateNotices(), 0);

    // The lowest version allowed online is raised above this one.
    online->Validate(false);
    EXPECT_FALSE(Interactable("Button_NewGame"));
    // This stops the test when there is no notice, because its title is read on the next line.
    ASSERT_EQ(UpdateNotices(), 1);
    EXPECT_EQ(TextAt("Panel_PopUp_Message/Container_PopUpPanel/Label_Title"), "Update available");
    EXPECT_EQ(TextAt("Caption"),
              "A new version of the game is available. Please update it to play online.");
    // A second change while the notice is open adds no second notice.
    online->Validate(false);
    EXPECT_EQ(UpdateNotices(), 1);

    // Lowered again: online play opens without a restart.
    online->Validate(true);
    EXPECT_TRUE(Interactable("Button_NewGame"));
    // A failed check changes nothing.
    online->validation.Raise(false);
    EXPECT_TRUE(Interactable("Button_NewGame"));
}

TEST_F(MainMenuOnlineTest, TheOnlineButtonWaitsForTheCheckAndTheLogin) {
    // Both are set before the menu loads, so it opens with the button closed and neither condition
    // met.
    online->initialized = false;
    loggedIn = false;
    ShowOnlineTile();
    EXPECT_FALSE(Interactable("Button_NewGame"));
    // This meets one condition only: the check is done and the version accepted, but the login is
    // still missing.
    online->Validate(true);
    EXPECT_FALSE(Interactable("Button_NewGame")) << "not logged in";
    // The flag changes before the event, since the menu asks the account for its state when it
    // hears of the login.
    loggedIn = true;
    Account().OnLogin().Raise(true);
    EXPECT_TRUE(Interactable("Button_NewGame"));
    int matchmaking = 0;
    auto sub = session::MainMenuActions::actionMatchmaking.Subscribe([&] { ++matchmaking; });
    Tap("Button_NewGame");
    EXPECT_EQ(matchmaking, 1);
    // Waiting for the check or for the login must not be taken for an outdated version.
    EXPECT_EQ(UpdateNotices(), 0);
}

TEST_F(MainMenuOnlineTest, TheIndicatorFollowsTheBackendAndIsCheckedEveryTenSeconds) {
    ShowOnlineTile();
    EXPECT_EQ(TextAt("TopBar/OnlineIndicator/Label"), "Online");
    // The menu has checked at least once while opening. The count is remembered, since only the
    // further checks matter.
    const int checks = online->checks;
    EXPECT_GE(checks, 1);
    // Ten seconds at sixty frames each bring exactly one more check, neither none nor two.
    Frames(60 * 10);
    EXPECT_EQ(online->checks, checks + 1);

    // Label, dot and button are compared without a frame in between, so they have to follow the
    // event directly.
    online->SetOnline(false);
    EXPECT_EQ(TextAt("TopBar/OnlineIndicator/Label"), "Offline");
    EXPECT_EQ(At<engine::Image>("TopBar/OnlineIndicator/Dot").Sprite(), "Textures/ICO_OfflineDot");
    EXPECT_FALSE(Interactable("Button_NewGame"));
    online->SetOnline(true);
    EXPECT_EQ(TextAt("TopBar/OnlineIndicator/Label"), "Online");
    EXPECT_TRUE(Interactable("Button_NewGame"));

    // Away from the menu nobody asks.
    Load("Rules", 2);
    // The count is taken after the menu has gone. The 25 seconds that follow would hold two checks
    // if its timer were still running.
    const int away = online->checks;
    Frames(60 * 25);
    EXPECT_EQ(online->checks, away);
}

TEST_F(ScreensTest, ResultScreenShowsRoundsTraysAndTheDrawExplanation) {
    StartService("EN");
    SceneObject& canvas = Load("Result");
    auto* result = canvas.GetComponent<MenuControllerResult>();
    // A round is two turns, and an unfinished one isn't counted: 37 / 2 gives 18.
    result->SetTurnCountTo(37);
    EXPECT_EQ(TextAt("Panel/Rounds/Value"), "18");
    // Zero and far too many are the two ends: none shows the empty tray, and 30 is held at 12,
    // which is frame 11 because frames count from 0.
    result->SetCaptures(0, 30, settings::ColorSelectionTypes::White);
    auto& tray1 = At<engine::Image>("Panel/Player1/Tray");
    EXPECT_EQ(tray1.Sprite(), "Textures/empty128");
    EXPECT_EQ(TextAt("Panel/Player1/Counter"), "0 / 12");
    auto& tray2 = At<engine::Image>("Panel/Player2/Tray");
    EXPECT_EQ(tray2.Sprite(), "Textures/tokenCounter_BLK_left2right");
    EXPECT_EQ(tray2.Frame(), 11);
    result->SetWinnerData(rules::GameEnd::Draw, 4, 4, 12, settings::ColorSelectionTypes::White,
                          false, false, rules::Players::None);
    // With a space on either side the 7 has to stand as a number of its own; 17 or 70 would not
    // match.
    EXPECT_NE(TextAt("Explanation").find(" 7 "), std::string::npos) << TextAt("Explanation");
    EXPECT_EQ(At<engine::Image>("Panel/WinnerToken").Sprite(), "Textures/tokenDraw");
    EXPECT_FALSE(Active("Trophy1"));
    EXPECT_FALSE(Active("Trophy2"));
    // Offline the player can restart and sees no leaderboard; the online test below expects the
    // reverse.
    EXPECT_TRUE(Active("Button_Restart"));
    EXPECT_FALSE(Active("Leaderboard"));
    EXPECT_THROW(result->SetWinnerData(static_cast<rules::GameEnd>(9), 0, 0, 12,
                                       settings::ColorSelectionTypes::Black, false, false,
                                       rules::Players::None),
                 std::invalid_argument);
}

TEST_F(ScreensTest, OnlineResultWithoutScoresShowsNoValueAndNoOpponentArrow) {
    SceneObject& canvas = Load("Result");
    auto* result = canvas.GetComponent<MenuControllerResult>();
    result->SetWinnerData(rules::GameEnd::Player2Wins, 12, 2, 12,
                          settings::ColorSelectionTypes::Black, false, false, rules::Players::None);
    // This comes after the winner data and turns the finished screen into its online form: the
    // leaderboard appears and the restart gives way to a new search.
    result->SetUpForMultiplayer("OPPONENT1");
    EXPECT_TRUE(Active("Leaderboard"));
    EXPECT_FALSE(Active("Button_Restart"));
    EXPECT_TRUE(Active("Button_Matchmaking"));
    // No scores have been supplied, so the opponent's values are dashes, and without a rank there
    // is no arrow either.
    EXPECT_EQ(TextAt("Leaderboard/Opponent/ScoreNew"), "-");
    EXPECT_EQ(TextAt("Leaderboard/Opponent/Rank"), "-");
    EXPECT_FALSE(Active("Leaderboard/Opponent/RankUp"));
    EXPECT_EQ(TextAt("Leaderboard/Own/ScoreChange"), "+2");
    int matchmaking = 0;
    auto sub = session::ResultScreenActions::actionMatchmaking.Subscribe([&] { ++matchmaking; });
    Tap("Button_Matchmaking");
    EXPECT_EQ(matchmaking, 1);
}

TEST_F(ScreensTest, GameScreenShowsCountersAndTheSurrenderLabelOnline) {
    // German is used because its two labels for the same button, the menu and giving up, are easy
    // to tell apart.
    StartService("DE");
    SceneObject& canvas = Load("Game");
    auto* game = canvas.GetComponent<MenuControllerGame>();
    game->SetCaptures(3, 11);
    EXPECT_EQ(TextAt("PlayerCard1/Captures"), "3/12");
    EXPECT_EQ(TextAt("PlayerCard2/Captures"), "11/12");
    EXPECT_EQ(TextAt("Button_Home/Label"), "Menü");
    game->SetMultiplayer();
    EXPECT_EQ(TextAt("Button_Home/Label"), "Aufgeben");
    game->ShowTimerOf(rules::Players::Player1);
    EXPECT_TRUE(Active("PlayerCard1/Timer"));
    EXPECT_FALSE(Active("PlayerCard2/Timer"));
    // A quarter of the twelve steps is 3, which names the ring picture 03.
    game->SetTimerProgress(rules::Players::Player1, 0.25f);
    EXPECT_EQ(At<engine::Image>("PlayerCard1/Timer").Sprite(), "Textures/TMR_Ring_03");
    // Without an advert the restart is at once.
    int restarts = 0;
    auto sub = session::GameScreenActions::actionRestart.Subscribe([&] { ++restarts; });
    // The count is compared straight after the tap, with no frame run in between.
    Tap("Button_Restart");
    EXPECT_EQ(restarts, 1);
}

TEST_F(ScreensTest, RulesScreenStartsOnTheActiveRuleSetAndViewingChangesNothing) {
    rules::RulesSetConfig::SetRuleSet(rules::RuleSet::English);
    Load("Rules");
    EXPECT_TRUE(Active("Scroll/Content/RulesEn"));
    EXPECT_FALSE(Active("Scroll/Content/RulesBr"));
    // The button of the rules being shown is switched off, which also marks it as the chosen one.
    EXPECT_FALSE(Interactable("Button_English"));
    EXPECT_TRUE(Active("Button_English/Selected"));
    Tap("Button_Brazilian");
    EXPECT_TRUE(Active("Scroll/Content/RulesBr"));
    EXPECT_FALSE(Interactable("Button_Brazilian"));
    EXPECT_TRUE(Interactable("Button_English"));
    // Only the view has moved to the Brazilian text; the rule set used for playing is still
    // English.
    EXPECT_EQ(rules::RulesSetConfig::GetRuleSet(), rules::RuleSet::English);
}

TEST_F(ScreensTest, RuleSetSelectorAndActiveRuleSetFollowTheStoredChoice) {
    // A small scene of its own holds just the two components under test, with the child names that
    // they look for.
    WriteAsset("Scenes/Selector", R"({"objects": [{"name": "Canvas", "children": [
        {"name": "Selector", "components": [{"type": "RuleSetSelector"}], "children": [
          {"name": "Button_Brazilian", "components": [{"type": "Button"}]},
          {"name": "Button_English", "components": [{"type": "Button"}]}]},
        {"name": "Shown", "components": [{"type": "ActiveRuleSet"}], "children": [
          {"name": "Icon", "components": [{"type": "Image"}]}]}]}]})");
    // The fixture has pointed the resources at the shipped assets. They must be turned to the
    // test's own folder before the scene written above can be loaded.
    engine::Resources::Get().SetRoot(assets_);
    Load("Selector", 2);
    // Nothing is stored yet, so the active Brazilian set from the fixture decides which button is
    // closed.
    EXPECT_FALSE(Interactable("Selector/Button_Brazilian"));
    EXPECT_TRUE(Interactable("Selector/Button_English"));
    EXPECT_EQ(At<engine::Image>("Shown/Icon").Sprite(), "Textures/ICO_GameModeBrazilian_idle");
    Tap("Selector/Button_English");
    EXPECT_EQ(engine::PreferenceStore::Get().GetString(rules::RulesSetConfig::RULE_SET_KEY),
              "English");
    // The buttons have changed places by the time the tap returns; no frame is needed.
    EXPECT_FALSE(Interactable("Selector/Button_English"));
    EXPECT_TRUE(Interactable("Selector/Button_Brazilian"));
}

}  // namespace
}  // namespace ui::test
