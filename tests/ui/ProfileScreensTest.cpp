/*
 * Checks that choosing an avatar or a badge changes the screen and sends a single write to the
 * database, and that an avatar loader follows what the services know. The fixture builds the
 * avatar and badge services over a fake connector and account and hands them to the shared
 * ScreenFeeds, where the screens find them. Tests open a shipped scene, tap objects by their path
 * below the canvas and compare the recorded calls; the loader test answers the pending read
 * itself. The feeds hold plain pointers, so they are emptied before the services go.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EngineFixture.h"
#include "FakeAccount.h"
#include "FakeDatabase.h"
#include "engine/PreferenceStore.h"
#include "engine/Resources.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "progression/AvatarService.h"
#include "progression/BadgesService.h"
#include "ui/UiComponents.h"
#include "ui/screens/MenuControllerAvatarSelection.h"
#include "ui/screens/MenuControllerBadgeSelection.h"
#include "ui/screens/ProfileLoaders.h"
#include "ui/screens/ScreenFeeds.h"

namespace ui {
namespace {

using nlohmann::json;
using progression::test::FakeAccount;
using progression::test::FakeDatabase;

// The same id serves the fake account and the profile feed, and it is expected as "ID" in each
// stored choice.
constexpr const char* kOwn = "A1B2C3D4E5F60718";

// The shipped choice screens and definitions over services that answer from a fake database;
// the easy win ("A3") is the only achievement reached.
class ProfileScreensTest : public engine::test::EngineFixture {
  protected:
    // Preferences, assets folder and component types come first, because the shipped avatar and
    // badge definitions are loaded while the services are being built.
    ProfileScreensTest() {
        engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
        engine::Resources::Get().SetRoot(SOURCE_ASSETS);
        RegisterUiComponents();
        avatars_ = std::make_unique<progression::AvatarService>(connector_, account_,
                                                                progression::LoadPlayerAvatars());
        // The callback says which achievements are reached. With "A3" alone, badge 2 is open and
        // badge 4 stays locked in the badge test.
        badges_ = std::make_unique<progression::BadgesService>(
            connector_, account_, progression::LoadPlayerBadges(),
            [](const std::string& name) { return name == "A3"; });
        ScreenFeeds::Instance().SetProfiles(
            {avatars_.get(), badges_.get(), [] { return std::string(kOwn); }});
    }
    // ScreenFeeds outlives the fixture. It must drop its pointers here, since the services are
    // destroyed right after this body.
    ~ProfileScreensTest() override {
        ScreenFeeds::Instance().SetProfiles({});
        engine::PreferenceStore::Install(nullptr);
    }
    engine::SceneObject& Open(const std::string& scene) {
        runtime_.Scenes().LoadScene(scene);
        Frames(2);
        return *runtime_.Scenes().Find("Canvas");
    }
    // The ASSERT leaves only this helper, not the calling test; it keeps a missing path from being
    // dereferenced. The frame afterwards lets the screen react.
    void Tap(const std::string& path) {
        engine::SceneObject* object = runtime_.Scenes().Find("Canvas/" + path);
        ASSERT_NE(object, nullptr) << path;
        object->GetComponent<engine::Button>()->Click();
        Frames(1);
    }
    // False means hidden or not there at all.
    bool Active(const std::string& path) {
        engine::SceneObject* object = runtime_.Scenes().Find("Canvas/" + path);
        return object && object->ActiveInHierarchy();
    }

    // Declaration order counts: the connector reference and database pointer lead into fake_, and
    // the services use both it and the account. Being declared last, the services are destroyed
    // first.
    progression::test::ConnectedFake fake_;
    progression::FirebaseConnector& connector_ = fake_.connector;
    FakeDatabase* db_ = fake_.db;
    FakeAccount account_{kOwn};
    std::unique_ptr<progression::AvatarService> avatars_;
    std::unique_ptr<progression::BadgesService> badges_;
};

TEST_F(ProfileScreensTest, ChoosingAnAvatarShowsAndStoresIt) {
    engine::SceneObject& canvas = Open("AvatarSelection");
    auto* screen = canvas.GetComponent<MenuControllerAvatarSelection>();
    EXPECT_EQ(screen->Current(), 2);  // the default
    EXPECT_TRUE(Active("Grid/Avatar2/Selected"));
    EXPECT_FALSE(Active("Grid/Avatar12"));  // the Facebook picture: no linked account
    EXPECT_TRUE(Active("FacebookHint"));
    Tap("Grid/Avatar7");
    EXPECT_EQ(screen->Current(), 7);
    EXPECT_TRUE(Active("Grid/Avatar7/Selected"));
    EXPECT_FALSE(Active("Grid/Avatar2/Selected"));
    // One call in total: opening the screen with its default avatar stored nothing. The avatar is
    // sent as text, "7", while a badge is sent as a number.
    ASSERT_EQ(db_->calls.size(), 1u);
    EXPECT_EQ(db_->calls.front().Data, (json{{"ID", kOwn}, {"avatar", "7"}}));
}

TEST_F(ProfileScreensTest, OnlyAnUnlockedBadgeCanBeWorn) {
    engine::SceneObject& canvas = Open("BadgeSelection");
    auto* screen = canvas.GetComponent<MenuControllerBadgeSelection>();
    EXPECT_EQ(screen->Equipped(), 0);
    EXPECT_TRUE(Active("List/Badge0/Equipped"));
    EXPECT_TRUE(Active("List/Badge4/Lock"));
    EXPECT_FALSE(Active("List/Badge2/Lock"));
    // A locked badge can still be tapped; its card then offers the locked button in place of the
    // one for wearing it.
    Tap("List/Badge4");
    EXPECT_TRUE(Active("Card/Button_Locked"));
    EXPECT_FALSE(Active("Card/Button_Equip"));
    Tap("List/Badge2");
    EXPECT_FALSE(Active("Card/Button_Locked"));
    Tap("Card/Button_Equip");
    EXPECT_EQ(screen->Equipped(), 2);
    EXPECT_TRUE(Active("Card/Equipped"));
    EXPECT_FALSE(Active("Card/Button_Equip"));
    EXPECT_TRUE(Active("List/Badge2/Equipped"));
    // Only the equip button wrote: looking at the cards of badges 4 and 2 added no call.
    ASSERT_EQ(db_->calls.size(), 1u);
    EXPECT_EQ(db_->calls.front().Data, (json{{"ID", kOwn}, {"badge", 2}}));
}

TEST_F(ProfileScreensTest, LoadersFollowThePlayersChoice) {
    auto& object =
        runtime_.Scenes().Persistent().AddRoot(std::make_unique<engine::SceneObject>("Avatar"));
    auto& image = object.AddComponent<engine::Image>();
    auto& loader = object.AddComponent<AvatarLoader>();
    Frames(1);
    loader.InitializePlayerId("0F0F0F0F0F0F0F0F");
    ASSERT_EQ(db_->reads.size(), 1u);  // only the default is known: the stored one is asked for
    // The answer "9" becomes a two-digit sprite name, AVT_09, and is looked for after the next
    // frame.
    db_->AnswerRead("9");
    Frames(1);
    EXPECT_EQ(image.Sprite(), "Textures/AVT_09");
    // The screen puts a placeholder over it; the loader keeps the player's choice.
    image.SetSprite("Textures/AVT_Default");
    Frames(1);
    EXPECT_EQ(image.Sprite(), "Textures/AVT_09");
    // A choice handed over directly replaces the one read before, without setting up the loader
    // again.
    avatars_->DirectAvatarUpdate("0F0F0F0F0F0F0F0F", "4");
    Frames(1);
    EXPECT_EQ(image.Sprite(), "Textures/AVT_04");
}

}  // namespace
}  // namespace ui
