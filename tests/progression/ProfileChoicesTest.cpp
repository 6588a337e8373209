/*
 * Checks how avatar and badge choices are resolved and stored, using two small catalogs parsed
 * from JSON literals. Stored values enter through the Direct updates or an answered read and come
 * out through the getters, which fall back to the catalog's default. Own choices go the other way:
 * the service shows them at once and the fake database records the call. The fixture builds fresh
 * services for each test, and a read stays open until the test answers it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeAccount.h"
#include "FakeDatabase.h"
#include "progression/AvatarService.h"
#include "progression/BadgesService.h"

namespace progression {
namespace {

using nlohmann::json;
using test::FakeAccount;
using test::FakeDatabase;

constexpr const char* kOwn = "A1B2C3D4E5F60718";
constexpr const char* kOther = "0F0F0F0F0F0F0F0F";

// Selection 13 is both the default and hidden, 12 is the social one and 7 is an ordinary one
// listed first, so each outcome of resolving a stored value has its own id.
PlayerAvatars Avatars() {
    return ParsePlayerAvatars(
        {{"fbAvatarSelectionId", 12},
         {"defaultAvatarSelectionId", 13},
         {"playerAvatars",
          {{{"selectionId", 7}, {"sprite", "Textures/AVT_07"}},
           {{"selectionId", 12}, {"sprite", "Textures/AVT_Social"}},
           {{"selectionId", 13}, {"sprite", "Textures/AVT_Default"}, {"hidden", true}}}}});
}

// The tiers stand out of order (0, 3, 1) so that sorting has work to do. Badge 4 has tier 3 while
// badgeTiers ends at 1, so a lookup of that tier finds nothing.
PlayerBadges Badges() {
    return ParsePlayerBadges({{"defaultBadgeSelection", 0},
                              {"playerBadges",
                               {{{"selectionId", 0}, {"tier", 0}},
                                {{"selectionId", 4}, {"tier", 3}, {"achievementName", "A5"}},
                                {{"selectionId", 2}, {"tier", 1}, {"achievementName", "A3"}}}},
                              {"badgeTiers", {{{"badgeTier", 0}}, {{"badgeTier", 1}}}}});
}

class ProfileChoicesTest : public ::testing::Test {
  protected:
    // Members are built in this order: the references point into fake_, and both services take
    // connector_ and account_, so those have to come first.
    test::ConnectedFake fake_;
    FirebaseConnector& connector_ = fake_.connector;
    FakeDatabase* db_ = fake_.db;
    FakeAccount account_{kOwn};
    AvatarService avatars_{connector_, account_, Avatars()};
    // Only A3 counts as achieved, which unlocks badge 2 and leaves badge 4, tied to A5, locked.
    BadgesService badges_{connector_, account_, Badges(),
                          [](const std::string& name) { return name == "A3"; }};
};

TEST_F(ProfileChoicesTest, StoredAvatarValuesShowTheirAvatar) {
    struct Case {
        const char* stored;
        int selectionId;
        const char* origin;
    };
    // A catalog id is used as it is. Otherwise 6 or 15 digits count as a social id and are kept as
    // the origin, while 5 or 21 digits, or a non-digit, give the default with "13" as origin.
    for (const Case& c : {Case{"7", 7, "7"}, Case{"100004567890123", 12, "100004567890123"},
                          Case{"12345", 13, "13"}, Case{"99", 13, "13"}, Case{"", 13, "13"},
                          Case{"123456", 12, "123456"}, Case{"123456789012345678901", 13, "13"},
                          Case{"12345678x", 13, "13"}, Case{"../../etc/passwd", 13, "13"}}) {
        avatars_.DirectAvatarUpdate(kOther, c.stored);
        const PlayerAvatar shown = avatars_.GetPlayerAvatar(kOther);
        EXPECT_EQ(shown.selectionId, c.selectionId) << c.stored;
        EXPECT_EQ(shown.GetOrigin(), c.origin) << c.stored;
    }
    EXPECT_EQ(avatars_.GetPlayerAvatar("").selectionId, 13);
}

TEST_F(ProfileChoicesTest, OnlyAPlayerStillShowingTheDefaultIsReadAgain) {
    std::vector<std::string> updated;
    auto sub = avatars_.OnPlayerAvatarUpdated().Subscribe(
        [&](const std::string& id) { updated.push_back(id); });
    avatars_.EnsureLoaded(kOther);
    avatars_.EnsureLoaded(kOther);  // one read under way serves both
    ASSERT_EQ(db_->reads.size(), 1u);
    EXPECT_EQ(db_->reads.front().Path, std::string("player_statistics/") + kOther + "/avatar");
    // This answer takes the player off the default, so the next EnsureLoaded starts no read.
    db_->AnswerRead("7");
    EXPECT_EQ(updated, std::vector<std::string>{kOther});
    avatars_.EnsureLoaded(kOther);
    EXPECT_TRUE(db_->reads.empty());
    avatars_.EnsureLoaded("../meta");
    EXPECT_TRUE(db_->reads.empty());
}

TEST_F(ProfileChoicesTest, TheOwnChoiceShowsAtOnceAndIsStored) {
    avatars_.UploadPlayerAvatar(avatars_.GetPlayerAvatarForLocalSelectionId(7));
    EXPECT_EQ(avatars_.GetPlayerAvatar(kOwn).selectionId, 7);
    ASSERT_EQ(db_->calls.size(), 1u);
    EXPECT_EQ(db_->calls.front().Function, "UpdateAvatar");
    // The avatar is stored as text, unlike the badge, which goes up as a number.
    EXPECT_EQ(db_->calls.front().Data, (json{{"ID", kOwn}, {"avatar", "7"}}));
    // This picker returns its lower bound, which lands on the first candidate, selection 7.
    avatars_.PickAndPersistRandomAvatar([](int low, int) { return low; });
    EXPECT_EQ(db_->calls.back().Data["avatar"], "7");  // the hidden default is never picked
}

TEST_F(ProfileChoicesTest, LockedBadgesCannotBeWorn) {
    EXPECT_FALSE(badges_.UploadSelectedPlayerBadge(badges_.GetPlayerBadgeFromSelectionId(4)));
    EXPECT_TRUE(db_->calls.empty());
    EXPECT_TRUE(badges_.UploadSelectedPlayerBadge(badges_.GetPlayerBadgeFromSelectionId(2)));
    EXPECT_EQ(db_->calls.front().Data, (json{{"ID", kOwn}, {"badge", 2}}));
    EXPECT_EQ(badges_.GetPlayerBadge(kOwn).selectionId, 2);
    // An unknown badge shows the default.
    badges_.DirectBadgeUpdate(kOther, 77);
    EXPECT_EQ(badges_.GetPlayerBadge(kOther).selectionId, 0);
    EXPECT_FALSE(badges_.Definitions().ByAchievementName("A99"));
    EXPECT_EQ(badges_.Definitions().SortedByTier().back().selectionId, 4);
    EXPECT_FALSE(badges_.Definitions().GetBadgeTier(3));
}

TEST(ProfileCatalog, ADefinitionThatIsNoObjectIsNamed) {
    try {
        // The array element is a number, and the message has to give its position. FAIL covers a
        // parse that throws nothing.
        ParsePlayerBadges({{"playerBadges", {1}}});
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "playerBadges[0] is not an object");
    }
}

}  // namespace
}  // namespace progression
