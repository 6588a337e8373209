/*
 * Checks how SDKManager names and filters analytics events, asks for consent, tracks the banner
 * and passes on the Firebase readiness, all over recorded fakes. Manager stores a consent answer,
 * builds the SDKs and then the manager; the cases read what arrived in sent_, the dialog and the
 * log lines. The preference store and the active rule set are global, so the fixture sets both up
 * afresh for each case. The last case loads settings from a file without the fixture.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "SdkFakes.h"
#include "engine/Dispatcher.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "rules/RuleSet.h"

namespace platform::test {
namespace {

using nlohmann::json;
using session::GameSetup;

class SdkManagerTest : public ::testing::Test {
  protected:
    // The fresh store keeps one case's consent from reaching the next. Brazilian is the starting
    // rule set, since English would add _en to game event names.
    SdkManagerTest()
        : logs_([this](engine::LogLevel, std::string_view line) { lines_.emplace_back(line); }) {
        engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
        rules::RulesData::Instance().activeRuleSet = rules::RuleSet::Brazilian;
    }
    ~SdkManagerTest() override { rules::RulesData::Instance().activeRuleSet = {}; }

    SDKManager& Manager(std::optional<bool> storedConsent = true) {
        // Has to come before RecordingSdks, which reads the stored choice while it builds the
        // fakes. Nullopt leaves the store alone: that means no answer in a fresh store, and the
        // earlier answer in a second call.
        if (storedConsent)
            engine::PreferenceStore::Get().SetInt(SDKManager::kConsentKey, *storedConsent);
        // A second call destroys the earlier manager once the new one exists, so references to the
        // old one must not be used afterwards. The lambdas read the members through this, so a
        // case may flip online_ later.
        manager_ = std::make_unique<SDKManager>(
            RecordingSdks(sent_, dialog_), SdkSettings{}, [this] { ++menus_; },
            [this] { return online_; });
        return *manager_;
    }
    bool Logged(const std::string& line) const {
        return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
    }

    // Declared before manager_, like the dialog and the counters, so the manager is destroyed
    // first and what it refers to is still there.
    Sent sent_;
    FakeDialog dialog_;
    int menus_ = 0;
    bool online_ = true;
    std::vector<std::string> lines_;
    engine::LogSinkScope logs_;
    std::unique_ptr<SDKManager> manager_;
};

TEST_F(SdkManagerTest, GameEventsNameDifficultySetupAndEnglishRules) {
    struct Case {
        const char* event;
        int difficulty;
        GameSetup setup;
        rules::RuleSet ruleSet;
        const char* name;
    };
    // A name is event, difficulty and setup joined by underscores, with _en added for English
    // rules. So game_continue, 3 and Singleplayer give game_continue_3_Singleplayer_en; under
    // Brazilian rules nothing follows the setup.
    const Case cases[] = {
        {"game_win", 1, GameSetup::Quickmatch, rules::RuleSet::English, "game_win_1_Quickmatch_en"},
        {"game_win", 1, GameSetup::Quickmatch, rules::RuleSet::Brazilian, "game_win_1_Quickmatch"},
        {"game_start", 2, GameSetup::Singleplayer, rules::RuleSet::Brazilian,
         "game_start_2_Singleplayer"},
        {"game_continue", 3, GameSetup::Singleplayer, rules::RuleSet::English,
         "game_continue_3_Singleplayer_en"},
        {"game_restart", 1, GameSetup::Singleplayer, rules::RuleSet::Brazilian,
         "game_restart_1_Singleplayer"},
        {"game_finished", 2, GameSetup::TimeoutBot, rules::RuleSet::English,
         "game_finished_2_TimeoutBot_en"},
        {"game_lost", 2, GameSetup::Friendmatch, rules::RuleSet::Brazilian,
         "game_lost_2_Friendmatch"},
        {"game_draw", 3, GameSetup::Friendmatch, rules::RuleSet::English,
         "game_draw_3_Friendmatch_en"},
        {"game_forfeit", 1, GameSetup::Quickmatch, rules::RuleSet::Brazilian,
         "game_forfeit_1_Quickmatch"},
        {"game_timeout", 2, GameSetup::TimeoutBot, rules::RuleSet::Brazilian,
         "game_timeout_2_TimeoutBot"},
        // The statistics' milestones are game events too.
        {"game_win_third", 1, GameSetup::Singleplayer, rules::RuleSet::English,
         "game_win_third_1_Singleplayer_en"},
    };
    SDKManager& sdk = Manager();
    for (const Case& c : cases) {
        // The rule set changes under the same manager, which must therefore look it up for each
        // event and not keep it from its construction.
        rules::RulesData::Instance().activeRuleSet = c.ruleSet;
        sdk.LogGameEvent(c.event, c.difficulty, c.setup);
        ASSERT_FALSE(sent_.firebase.empty());
        EXPECT_EQ(sent_.firebase.back().first, c.name);
        // Firebase gets the difficulty as a number, AppsFlyer as text: 2 against "2".
        EXPECT_EQ(sent_.firebase.back().second, (json{{"difficulty", c.difficulty}})) << c.name;
        EXPECT_EQ(sent_.appsFlyer.back().first, c.name);
        EXPECT_EQ(sent_.appsFlyer.back().second.at("difficulty"), std::to_string(c.difficulty));
        EXPECT_TRUE(Logged("[SDK Manager] logged: " + std::string(c.event) + " with " +
                           std::to_string(c.difficulty) +
                           "; gamesetup: " + session::GameSetupName(c.setup)))
            << c.name;
    }
}

TEST_F(SdkManagerTest, GenericAndTimeTrackingEventsKeepTheirNamesWithoutParameters) {
    SDKManager& sdk = Manager();
    for (const char* name : {"matchmaking_started", "matchmaking_stopped", "matchmaking_timeout",
                             "matchmaking_playerleft"}) {
        sdk.LogGenericEvent(name);
        // An empty JSON object does not equal null, so an event without parameters must still
        // carry {}.
        EXPECT_EQ(sent_.firebase.back(), (std::pair<std::string, json>{name, json::object()}));
        EXPECT_EQ(sent_.appsFlyer.back().first, name);
        EXPECT_TRUE(sent_.appsFlyer.back().second.empty());
        EXPECT_TRUE(Logged(std::string("[SDK Manager] logged generic: ") + name));
    }
    for (const char* name : {"time_tracking_inapp", "time_tracking_ingame"}) {
        sdk.LogTimeTracking(name);
        EXPECT_EQ(sent_.firebase.back().first, name);
        EXPECT_EQ(sent_.appsFlyer.back().first, name);
        EXPECT_TRUE(Logged(std::string("[SDK Manager] logged: ") + name));
    }
}

TEST_F(SdkManagerTest, ProfileEventsKeepTheirUnderscoresAndSkipTheSecondService) {
    struct Case {
        const char* event;
        const char* suffix;
        const char* name;
    };
    // One underscore goes between event and suffix whatever they hold. An empty suffix leaves it
    // at the end, and profile_avatar_ with facebook gets two in a row.
    const Case cases[] = {
        {"profile_signedup_facebook", "", "profile_signedup_facebook_"},
        {"profile_friend_added", "", "profile_friend_added_"},
        {"profile_avatar_", "facebook", "profile_avatar__facebook"},
        {"profile_badge_", "3", "profile_badge__3"},
    };
    SDKManager& sdk = Manager();
    for (const Case& c : cases) {
        sdk.LogProfileEvent(c.event, c.suffix);
        EXPECT_EQ(sent_.firebase.back().first, c.name);
    }
    EXPECT_TRUE(sent_.appsFlyer.empty());
}

TEST_F(SdkManagerTest, NothingIsSentUntilThePlayerAgreed) {
    // No answer and a refusal must act alike; the emptied store makes sure that the first pass has
    // no key at all.
    for (std::optional<bool> consent : {std::optional<bool>(), std::optional<bool>(false)}) {
        engine::PreferenceStore::Get().DeleteAll();
        SDKManager& sdk = Manager(consent);
        sdk.LogGameEvent("game_start", 1, GameSetup::Singleplayer);
        sdk.LogGenericEvent("matchmaking_started");
        sdk.LogTimeTracking("time_tracking_inapp");
        sdk.LogProfileEvent("profile_friend_added", "");
    }
    EXPECT_TRUE(sent_.firebase.empty());
    EXPECT_TRUE(sent_.appsFlyer.empty());
}

TEST_F(SdkManagerTest, TheAdvertStartAsksForConsentOnceAndGoesOnToTheMenu) {
    SDKManager& sdk = Manager(std::nullopt);
    bool told = false;
    auto changed = sdk.OnConsentChanged.Subscribe([&](bool agreed) { told = agreed; });
    sdk.InitAATKit();
    EXPECT_TRUE(Logged("[SDK Manager: AAKIT] Show required consent dialog"));
    EXPECT_TRUE(Logged("[SDK Manager: AAKIT] Failed to load - Checkers_Fullscreen"));
    EXPECT_EQ(menus_, 1) << "the menu does not wait for the answer";
    ASSERT_EQ(dialog_.shown, 1);
    dialog_.answer(true);
    EXPECT_TRUE(Logged("[SDK Manager: AAKIT] Consent done - True"));
    // The default of -1 tells a missing key from a stored refusal, which would be 0.
    EXPECT_EQ(engine::PreferenceStore::Get().GetInt(SDKManager::kConsentKey, -1), 1);
    EXPECT_TRUE(told);

    // The next run knows the answer: no dialog.
    lines_.clear();
    // Nullopt keeps the 1 saved above, so this manager starts with a known answer.
    SDKManager& next = Manager(std::nullopt);
    next.InitAATKit();
    EXPECT_EQ(dialog_.shown, 1);
    // False here is not the player's answer, which is still stored as yes; the line comes without
    // a dialog this time.
    EXPECT_TRUE(Logged("[SDK Manager: AAKIT] Consent done - False"));
    EXPECT_EQ(menus_, 2);
}

TEST_F(SdkManagerTest, TheSettingsEntryChangesTheAnswerEvenOffline) {
    SDKManager& sdk = Manager(true);
    sdk.ChangeConsent();
    ASSERT_EQ(dialog_.shown, 1);
    dialog_.answer(false);
    EXPECT_EQ(SDKManager::ConsentChoice(), false);
    // Goes through the same manager: a refusal takes effect at once, without a restart.
    sdk.LogGenericEvent("matchmaking_started");
    EXPECT_TRUE(sent_.firebase.empty());
}

TEST_F(SdkManagerTest, NoAdvertIsEverShown) {
    SDKManager& sdk = Manager();
    EXPECT_FALSE(sdk.ShowInterstitial());
    EXPECT_TRUE(sdk.ResultInterstitialDone());
    sdk.HideBanner();
    EXPECT_FALSE(sdk.IsBannerShown);
    // The online lambda is asked when ShowBanner runs, so the flip needs no new manager.
    online_ = false;
    sdk.ShowBanner();
    EXPECT_FALSE(sdk.IsBannerShown) << "offline the banner is not requested";
    online_ = true;
    sdk.ShowBanner();
    EXPECT_TRUE(sdk.IsBannerShown);
    sdk.HideBanner();
    EXPECT_FALSE(sdk.IsBannerShown);
    // A second placement without advert does not load the menu again.
    sdk.InitAATKit();
    EXPECT_EQ(menus_, 1);
}

// The SDK answers from a thread of its own; the listeners hear of it on the main thread.
class ThreadFirebase final : public FirebaseApp {
  public:
    explicit ThreadFirebase(DependencyStatus status) : status_(status) {}
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override {
        // Joining means the answer has been given on the other thread before this call returns, so
        // the later check that nothing was raised yet does not depend on timing.
        std::thread([done, status = status_] { done(status); }).join();
    }

  private:
    DependencyStatus status_;
};

TEST_F(SdkManagerTest, TheDatabaseReadinessReachesTheMainThreadWhateverTheStatus) {
    for (DependencyStatus status :
         {DependencyStatus::Available, DependencyStatus::UnavailableUpdaterequired}) {
        Sdks sdks = RecordingSdks(sent_, dialog_);
        sdks.firebase = std::make_unique<ThreadFirebase>(status);
        SDKManager sdk(std::move(sdks), {}, {}, {});
        std::optional<std::thread::id> raisedOn;
        // The event is static and shared between managers, so each pass subscribes with a raisedOn
        // of its own.
        auto ready =
            SDKManager::OnFirebaseInit.Subscribe([&] { raisedOn = std::this_thread::get_id(); });
        sdk.InitFirebase();
        EXPECT_FALSE(raisedOn) << "not before the main thread's turn";
        engine::Dispatcher::Main().Drain();
        // An empty optional fails here as well, so this checks both that the event came and on
        // which thread.
        EXPECT_EQ(raisedOn, std::this_thread::get_id());
    }
    EXPECT_TRUE(Logged("Could not resolve all Firebase dependencies: UnavailableUpdaterequired"));
}

TEST(SdkSettingsTest, KeysComeFromTheSettingsFileAndTheDebugShakeStaysOffInRelease) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("sdk-settings-" + std::to_string(::getpid()) + ".json");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Load reads it.
    std::ofstream(file) << R"({"appsFlyerDevKey": "k", "appId": "a", "aatKitDebugShake": true})";
    const SdkSettings settings = SdkSettings::Load(file);
    EXPECT_EQ(settings.appsFlyerDevKey, "k");
    EXPECT_EQ(settings.appId, "a");
#ifdef NDEBUG
    // The file asks for the debug shake in both builds; with NDEBUG defined that wish is ignored.
    EXPECT_FALSE(settings.DebugShake());
#else
    EXPECT_TRUE(settings.DebugShake());
#endif
    // Opening the file again empties it. The number 7 stands where text is expected, and Load
    // falls back instead of throwing.
    std::ofstream(file) << R"({"appsFlyerDevKey": 7})";
    EXPECT_EQ(SdkSettings::Load(file).appsFlyerDevKey, "") << "damaged: the defaults";
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace platform::test
