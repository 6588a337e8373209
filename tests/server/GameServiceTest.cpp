// The platform game service's achievements: each player unlocks and reads their own only.
#include "MatchFixture.h"
#include "title/GameServiceFunctions.h"

namespace servertest {
namespace {

using nlohmann::json;

// Calls the achievement functions as a logged-in player and reads the stored achievements back
// after each attempt. Unlock passes its parameter on untouched, so tests can leave out the
// player's id, name someone else or send a wrong type, while Unlocked asks for the player's own.
// Refusals are checked twice, by the error and by the list staying empty.
class GameServiceTest : public MatchTest {
  protected:
    json Data(const Reply& r) { return r.Json()["data"]["FunctionResult"]; }
    // A reply without an error member gives an empty text, so a call that wrongly succeeds fails
    // the comparison instead of throwing.
    std::string Error(const Reply& r) { return r.Json().value("error", ""); }
    Reply Unlock(const Player& p, const json& parameter) {
        return Function(p, "UnlockAchievement", parameter);
    }
    json Unlocked(const Player& p) {
        auto r = Function(p, "GetAchievements", {{"PlayFabId", p.id}});
        EXPECT_EQ(r.status, 200u) << r.body;
        return Data(r)["Achievements"];
    }
};

TEST_F(GameServiceTest, TheCallerUnlocksTheirOwnAchievementOnce) {
    auto p = Login("device-1");
    EXPECT_TRUE(Unlocked(p).empty());
    auto first = Unlock(p, {{"PlayFabId", p.id}, {"AchievementId", "A5"}});
    ASSERT_EQ(first.status, 200u) << first.body;
    EXPECT_EQ(Data(first)["Created"], true);
    const json when = Data(first)["UnlockedAt"];
    EXPECT_GT(when.get<std::int64_t>(), 1700000000);

    // Without an id the caller is meant; a second unlock keeps the first time.
    auto again = Unlock(p, {{"AchievementId", "A5"}});
    ASSERT_EQ(again.status, 200u) << again.body;
    EXPECT_EQ(Data(again)["Created"], false);
    EXPECT_EQ(Data(again)["UnlockedAt"], when);
    // The inner pair of a string and a value makes this the object {"A5": when}. The outer
    // parentheses keep the macro from splitting at the comma.
    EXPECT_EQ(Unlocked(p), (json{{"A5", when}}));
}

TEST_F(GameServiceTest, AnotherPlayersIdIsRefusedAndChangesNothing) {
    auto p = Login("device-1");
    auto other = Login("device-2");
    auto write = Unlock(p, {{"PlayFabId", other.id}, {"AchievementId", "A1"}});
    EXPECT_EQ(write.status, 403u) << write.body;
    EXPECT_EQ(Error(write), "NotAuthorized");
    auto read = Function(p, "GetAchievements", {{"PlayFabId", other.id}});
    EXPECT_EQ(Error(read), "NotAuthorized");
    // Both lists are checked: the refused unlock must not land with the named player, nor fall
    // back to the caller.
    EXPECT_TRUE(Unlocked(other).empty());
    EXPECT_TRUE(Unlocked(p).empty());
}

TEST_F(GameServiceTest, UnknownAchievementIdsAreRefused) {
    auto p = Login("device-1");
    // Besides unknown numbers this tries a leading zero, another letter, an empty text and values
    // that are no text. An explicit null is refused as well, not taken as left out.
    for (const json& id : {json("A34"), json("A56"), json("A68"), json("A99"), json("A100"),
                           json("A07"), json("B1"), json(""), json(5), json(nullptr)}) {
        auto r = Unlock(p, {{"AchievementId", id}});
        EXPECT_EQ(r.status, 400u) << id << " " << r.body;
        EXPECT_EQ(Error(r), "InvalidParams") << id;
    }
    EXPECT_TRUE(Unlocked(p).empty());
}

TEST(KnownAchievements, AreTheSixtyFourTheGameSubmits) {
    int known = 0;
    // Tries A0 to A99 without padding. This pins how many are known, not which ones.
    for (int i = 0; i < 100; ++i)
        known += server::title::IsKnownAchievement("A" + std::to_string(i)) ? 1 : 0;
    EXPECT_EQ(known, 64);
}

}  // namespace
}  // namespace servertest
