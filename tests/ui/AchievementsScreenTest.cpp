/*
 * Runs the achievements scene over a real AchievementService whose account, game service and
 * stored progress are fakes, and checks the shipped definitions against the localisation files.
 * The fixture builds the service, logs the account in and publishes the service through
 * ScreenFeeds; only then may a test call Open() and read texts and visibility from the canvas by
 * object path. Anything that should change what the screen shows has to be set before Open(). The
 * ShippedAchievements tests need no scene, only the resource root.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "CanvasQueries.h"
#include "EngineFixture.h"
#include "FakeAccount.h"
#include "FakeDatabase.h"
#include "engine/PreferenceStore.h"
#include "engine/Resources.h"
#include "engine/platform/Device.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Popups.h"
#include "engine/widgets/Text.h"
#include "progression/AchievementService.h"
#include "progression/ProfileCatalog.h"
#include "ui/UiComponents.h"
#include "ui/localization/LocalizationService.h"
#include "ui/screens/BadgeUnlockNotice.h"
#include "ui/screens/ScreenFeeds.h"
#include "ui/screens/ScreenParts.h"

namespace ui {
namespace {

using progression::test::FakeAccount;

constexpr const char* kOwn = "A1B2C3D4E5F60718";
// This is exactly 20446 days of 86400 seconds, so the moment sits on the edge of a day: formatting
// it in a time zone behind UTC would show the 23rd and not the date the list test expects.
constexpr std::int64_t kChristmas = 1766534400;  // 2025-12-24 00:00 UTC

// Both requests are answered inside the call itself, so a test never has to wait for the service.
// The unlock time of A0 comes from here, while its count comes from the storage port.
class FakeGameService : public progression::GameService {
  public:
    bool IsLoggedIn() const override { return loggedIn; }
    void SubmitAchievement(const std::string&, SubmitDone done) override { done(true, ""); }
    void LoadAchievements(LoadDone done) override { done(Unlocked{{"A0", kChristmas}}); }
    bool loggedIn = true;
};

// The shipped achievements scene in English over a service whose stored progress has A0 done
// and three wins of the five of A13.
class AchievementsScreenTest : public engine::test::EngineFixture {
  protected:
    // The order matters: preferences, resources and the language come before the localisation
    // component, which gets one frame before the service is built. The login follows the
    // construction of the service, and publishing comes last.
    AchievementsScreenTest() {
        engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
        engine::Resources::Get().SetRoot(SOURCE_ASSETS);
        RegisterUiComponents();
        engine::Device::Get().SetLanguageOverride("EN");
        runtime_.Scenes()
            .CreateScene("Test")
            .AddRoot(std::make_unique<engine::SceneObject>("Localization"))
            .AddComponent<LocalizationService>();
        Frames(1);
        progression::AchievementPorts ports{platform_, fake_.connector, account_};
        // Replaces the storage read with fixed counts and calls back at once, so no request goes
        // out for the progress.
        ports.storage.load = [](progression::AchievementStorage::Loaded done) {
            backend::AchievementStorageObject stored;
            stored.Achievements = {{"A0", 1}, {"A13", 3}};
            done(stored);
        };
        service_ = std::make_unique<progression::AchievementService>(
            std::move(ports), progression::LoadAchievementDefinitions());
        account_.LogIn(kOwn);
        ScreenFeeds::Instance().SetAchievements(service_.get());
    }
    // ScreenFeeds is a singleton holding a raw pointer to the service. It is cleared in the body
    // because service_ is destroyed right after it, and a later test would otherwise find a
    // dangling pointer.
    ~AchievementsScreenTest() override {
        ScreenFeeds::Instance().SetAchievements(nullptr);
        engine::PreferenceStore::Install(nullptr);
    }
    // Two frames pass after the load before any canvas text is read.
    void Open() {
        runtime_.Scenes().LoadScene("Achievements");
        Frames(2);
    }
    std::string TextAt(const std::string& path) { return test::CanvasText(runtime_, path); }
    bool Active(const std::string& path) { return test::CanvasActive(runtime_, path); }

    // Members are destroyed in reverse order, so service_ has to stay below the fakes that its
    // ports were built from.
    progression::test::ConnectedFake fake_;
    FakeAccount account_;
    FakeGameService platform_;
    std::unique_ptr<progression::AchievementService> service_;
};

TEST_F(AchievementsScreenTest, EveryAchievementIsListedWithProgressAndUnlockTime) {
    Open();
    ASSERT_EQ(service_->Definitions().size(), 64u);
    for (const auto& definition : service_->Definitions())
        EXPECT_TRUE(Active("Scroll/Content/Row_" + definition.name)) << definition.name;
    // Only A0 counts as unlocked: A13 stands at 3 of 5 and nothing else has stored progress.
    EXPECT_EQ(TextAt("Summary"), "1 of 64 unlocked");
    EXPECT_EQ(TextAt("Scroll/Content/Row_A0/Title"), "First match");
    EXPECT_EQ(TextAt("Scroll/Content/Row_A0/Count"), "1 / 1");
    EXPECT_EQ(TextAt("Scroll/Content/Row_A0/Unlocked"), "Unlocked 2025-12-24");
    EXPECT_EQ(TextAt("Scroll/Content/Row_A13/Title"), "Winner II");
    EXPECT_EQ(TextAt("Scroll/Content/Row_A13/Description"), "Win 5 matches against the computer.");
    EXPECT_EQ(TextAt("Scroll/Content/Row_A13/Count"), "3 / 5");
    EXPECT_EQ(TextAt("Scroll/Content/Row_A13/Unlocked"), "Not yet unlocked");
    EXPECT_FALSE(Active("Offline"));
}

TEST_F(AchievementsScreenTest, WithoutTheGameServiceSignInTheScreenSaysSo) {
    // Has to come before Open(), since the screen is read only as it looks after loading.
    platform_.loggedIn = false;
    Open();
    EXPECT_TRUE(Active("Offline"));
    EXPECT_FALSE(Active("Summary"));
    // The rows do not depend on the sign-in; only the summary gives way to the offline note.
    EXPECT_TRUE(Active("Scroll/Content/Row_A0"));
}

TEST_F(AchievementsScreenTest, AFinishedAchievementWithABadgeShowsItsNotice) {
    const progression::PlayerBadges badges = progression::LoadPlayerBadges();
    EXPECT_FALSE(ShowBadgeUnlockNotice(badges, "A0"));  // unlocks no badge
    // ASSERT rather than EXPECT, because the lines below dereference the badge of A1.
    ASSERT_TRUE(ShowBadgeUnlockNotice(badges, "A1"));
    Frames(1);
    EXPECT_TRUE(runtime_.GetPopups().IsShown("Notification_BadgeUnlock"));
    const std::string title = Localized(badges.ByAchievementName("A1")->locaTitle);
    // Keeps the comparison below from passing on two empty strings.
    EXPECT_FALSE(title.empty());
    for (engine::SceneObject* popup : runtime_.GetPopups().Shown())
        if (engine::SceneObject* name = popup->FindChild("Card/Label_Name"))
            EXPECT_EQ(name->GetComponent<engine::Text>()->Value(), title);
}

// Every shipped definition is one the game submits, once, with texts in every language.
TEST(ShippedAchievements, AreTheLiveOnesWithTextsInEveryLanguage) {
    engine::Resources::Get().SetRoot(SOURCE_ASSETS);
    const auto definitions = progression::LoadAchievementDefinitions();
    std::set<std::string> names;
    for (const auto& d : definitions) {
        // insert() reports false in second for a name already in the set, which is how a duplicate
        // shows up.
        EXPECT_TRUE(names.insert(d.name).second) << d.name;
        EXPECT_GE(d.amount, 1) << d.name;
    }
    EXPECT_EQ(names.size(), 64u);
    for (const char* never : {"A34", "A56", "A57", "A58", "A68", "A99"})
        EXPECT_FALSE(names.contains(never)) << never;
    for (const char* code : {"EN", "DE", "FR", "ES", "PT(BR)", "IT"}) {
        const nlohmann::json* loca =
            engine::Resources::Get().LoadJson(std::string("Loca/localizedText_") + code);
        // A missing or malformed language file ends the whole test here, since the loop below
        // dereferences the pointer.
        ASSERT_TRUE(loca && loca->is_array()) << code;
        std::set<std::string> keys;
        for (const auto& entry : *loca)
            keys.insert(entry.value("key", ""));
        for (const auto& d : definitions) {
            EXPECT_TRUE(keys.contains(d.locaTitle)) << code << " " << d.locaTitle;
            EXPECT_TRUE(keys.contains(d.locaDescription)) << code << " " << d.locaDescription;
        }
    }
}

// The first list holds a bare number instead of an object, the second an object with an amount but
// no name; both must throw. A document without any list is valid and gives no definitions.
TEST(ShippedAchievements, ABrokenDefinitionIsRefusedByName) {
    EXPECT_THROW(progression::ParseAchievementDefinitions({{"achievements", {5}}}),
                 std::invalid_argument);
    EXPECT_THROW(progression::ParseAchievementDefinitions({{"achievements", {{{"amount", 2}}}}}),
                 std::invalid_argument);
    EXPECT_TRUE(progression::ParseAchievementDefinitions(nlohmann::json::object()).empty());
}

}  // namespace
}  // namespace ui
