/*
 * Drives AchievementService through scripted ports, so that each test decides when a load, a store
 * or a timer completes. The fixture keeps the callbacks the service hands out in lists: Arrive()
 * answers the oldest load, and Tick() runs the oldest waiting round. Match, restart and name
 * events are raised on the session's events and on nameChanged_, and the outcome is read from the
 * service's progress and change flag, the names submitted to the platform and the calls held by
 * the fake database. Both helpers take the front of their list, so something must be pending
 * before either is called.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FakeAccount.h"
#include "FakeDatabase.h"
#include "progression/AchievementService.h"
#include "session/ScreenViews.h"

namespace progression {
namespace {

using backend::AchievementStorageObject;
using test::FakeAccount;

constexpr const char* kOwn = "A1B2C3D4E5F60718";

// The platform game service: signed in or not, and what was submitted to it.
class FakeGameService : public GameService {
  public:
    bool IsLoggedIn() const override { return loggedIn; }
    // Reports success before returning, so whatever the service does on completion has already
    // happened when the event that caused the submission returns.
    void SubmitAchievement(const std::string& name, SubmitDone done) override {
        submitted.push_back(name);
        done(true, "");
    }
    void LoadAchievements(LoadDone done) override { done(Unlocked{}); }

    bool loggedIn = true;
    std::vector<std::string> submitted;
};

// A51 needs two steps and the others one, so a single step finishes A0, A12 or A52 but leaves A51
// at 1 of 2.
std::vector<AchievementDefinition> Definitions() {
    std::vector<AchievementDefinition> list;
    // Only the first element names std::pair. The list's type is deduced from it, and the plain
    // braces after it are converted to that pair.
    for (auto [name, amount] : {std::pair{"A0", 1}, {"A12", 1}, {"A51", 2}, {"A52", 1}}) {
        AchievementDefinition d;
        d.name = name;
        d.amount = amount;
        list.push_back(d);
    }
    return list;
}

class AchievementServiceTest : public ::testing::Test {
  protected:
    AchievementServiceTest() {
        AchievementPorts ports{platform_, fake_.connector, account_};
        ports.storage.load = [this](AchievementStorage::Loaded done) {
            loads_.push_back(std::move(done));
        };
        // The object and its callback are pushed together, so storeDone_[i] answers the store that
        // sent stored_[i].
        ports.storage.store = [this](const AchievementStorageObject& object,
                                     std::function<void(bool)> done) {
            stored_.push_back(object);
            storeDone_.push_back(std::move(done));
        };
        // Fixed facts make an event count the same way in each test. Only A0 has a badge, which
        // lets the tests tell finished achievements from unlocked badges.
        ports.facts.difficulty = [] { return MatchDifficulty::Easy; };
        ports.facts.playingBlack = [] { return false; };
        ports.facts.soundOn = [] { return true; };
        ports.facts.sessionMinutes = [] { return 0; };
        ports.facts.unlocksBadge = [](const std::string& name) { return name == "A0"; };
        // No time passes in these tests: the delay is only compared with kStoreSeconds, and the
        // work waits until Tick() runs it.
        ports.later = [this](double seconds, std::function<void()> work) {
            EXPECT_EQ(seconds, AchievementService::kStoreSeconds);
            timers_.push_back(std::move(work));
        };
        ports.nameChanged = &nameChanged_;
        service_ = std::make_unique<AchievementService>(std::move(ports), Definitions());
    }
    void Arrive(std::optional<AchievementStorageObject> stored) {
        // The callback leaves the list before it runs, so a new load requested from inside it is
        // appended without disturbing the one in progress.
        auto done = std::move(loads_.front());
        loads_.erase(loads_.begin());
        done(std::move(stored));
    }
    // One round of the store routine.
    void Tick() {
        // Taken out first for the same reason, and here it matters in each round: the routine arms
        // itself again from inside work(), which pushes to timers_.
        auto work = std::move(timers_.front());
        timers_.erase(timers_.begin());
        work();
    }
    // With the fixed facts, one draw moves A0 and A12 by one step and leaves A51 and A52 alone.
    void Draw() {
        session::GameEndResult result;
        result.Winner = rules::GameEnd::Draw;
        session::GameMode::GameEnd.Raise(result, true);
    }

    test::ConnectedFake fake_;
    FakeAccount account_;
    FakeGameService platform_;
    engine::Event<const std::string&> nameChanged_;
    std::vector<AchievementStorage::Loaded> loads_;
    std::vector<AchievementStorageObject> stored_;
    std::vector<std::function<void(bool)>> storeDone_;
    std::vector<std::function<void()>> timers_;
    // Declared last and so destroyed first, while the platform, account and event it works with
    // still exist.
    std::unique_ptr<AchievementService> service_;
};

TEST_F(AchievementServiceTest, ANewPlayersFirstMatchCountsOnceTheEmptyLoadArrives) {
    account_.LogIn(kOwn);
    Draw();  // before the storage object arrived
    EXPECT_TRUE(platform_.submitted.empty());
    // An empty object is a successful load with nothing in it, unlike std::nullopt, which means
    // that the load failed.
    Arrive(AchievementStorageObject{});  // a new player: nothing stored
    EXPECT_TRUE(service_->Loaded());
    EXPECT_EQ(service_->Progress("A0"), 1);
    EXPECT_EQ(service_->Progress("A12"), 1);
    EXPECT_EQ(service_->Progress("A51"), 0);
    EXPECT_EQ(service_->StorageObject().Achievements.size(), 4u);  // every entry, from 0
    EXPECT_EQ(platform_.submitted, (std::vector<std::string>{"A0", "A12"}));
    EXPECT_TRUE(service_->WereChanged());
}

TEST_F(AchievementServiceTest, QueuedStepsAddToTheStoredProgress) {
    account_.LogIn(kOwn);
    nameChanged_.Raise("New name");
    // Both events come before the load, so they have to wait. A51 then shows that a queued step
    // adds to the stored value, 1 + 1 = 2, instead of being lost or replacing it.
    session::GameScreenActions::actionRestart.Raise();
    AchievementStorageObject stored;
    stored.Achievements = {{"A51", 1}, {"A52", 1}};
    Arrive(stored);
    // A51 reaches its amount of two; A52 was complete already and is not counted again.
    EXPECT_EQ(service_->Progress("A51"), 2);
    EXPECT_EQ(service_->Progress("A52"), 1);
    EXPECT_EQ(platform_.submitted, (std::vector<std::string>{"A51"}));
    EXPECT_TRUE(service_->AchievementAchieved("A52"));
}

TEST_F(AchievementServiceTest, AFailedLoadKeepsTheQueueAndTheRoutineAsksAgain) {
    account_.LogIn(kOwn);
    Draw();
    Arrive(std::nullopt);
    EXPECT_FALSE(service_->Loaded());
    EXPECT_EQ(service_->Progress("A0"), 0);
    // Arrive() has consumed the first request, so the single entry found after this round is a new
    // one.
    Tick();
    ASSERT_EQ(loads_.size(), 1u);
    Arrive(AchievementStorageObject{});
    EXPECT_EQ(service_->Progress("A0"), 1);
}

TEST_F(AchievementServiceTest, WithoutThePlatformLoginNothingIsCounted) {
    platform_.loggedIn = false;
    account_.LogIn(kOwn);
    // The object is loaded before the draw, so the missing platform login is the only thing left
    // that can stop the count.
    Arrive(AchievementStorageObject{});
    Draw();
    EXPECT_EQ(service_->Progress("A0"), 0);
    EXPECT_TRUE(platform_.submitted.empty());
}

TEST_F(AchievementServiceTest, AFailedStoreSetsTheChangeFlagAgain) {
    account_.LogIn(kOwn);
    Arrive(AchievementStorageObject{});
    Draw();
    Tick();
    ASSERT_EQ(stored_.size(), 1u);
    EXPECT_EQ(stored_[0].Achievements.at("A0"), 1);
    // The flag clears when the store is handed over, not when it is confirmed: neither the storage
    // nor the database has answered yet.
    EXPECT_FALSE(service_->WereChanged());
    // The uploads succeed here, so that only the failed storage write can set the flag again.
    while (!fake_.db->calls.empty())
        fake_.db->AnswerCall(true);
    storeDone_[0](false);
    EXPECT_TRUE(service_->WereChanged());
    Tick();  // the next round stores again
    ASSERT_EQ(stored_.size(), 2u);
    storeDone_[1](true);
    EXPECT_FALSE(service_->WereChanged());
}

TEST_F(AchievementServiceTest, AFailedDatabaseUploadSetsTheChangeFlagAgain) {
    account_.LogIn(kOwn);
    Arrive(AchievementStorageObject{});
    Draw();
    service_->StoreAchievements();
    ASSERT_EQ(fake_.db->calls.size(), 2u);
    EXPECT_EQ(fake_.db->calls[0].Function, "UpdatePlayerStatistics");
    EXPECT_EQ(fake_.db->calls[0].Data["winAllDifficulties"], 0);
    EXPECT_EQ(fake_.db->calls[1].Function, "UpdateAchievements");
    EXPECT_EQ(fake_.db->calls[1].Data["ID"], kOwn);
    EXPECT_EQ(fake_.db->calls[1].Data["achievementData"]["A12"], 1);
    storeDone_[0](true);
    // Answers come in call order: the statistics upload succeeds and leaves the flag clear, then
    // the achievement upload fails and sets it.
    fake_.db->AnswerCall(true);
    EXPECT_FALSE(service_->WereChanged());
    fake_.db->AnswerCall(false);
    EXPECT_TRUE(service_->WereChanged());
}

TEST_F(AchievementServiceTest, TwoLoginsRunOneStoreRoutine) {
    account_.LogIn(kOwn);
    Arrive(AchievementStorageObject{});
    // A second login of the same player loads again, but it must not start a second routine beside
    // the first.
    account_.LogIn(kOwn);
    Arrive(AchievementStorageObject{});
    ASSERT_EQ(timers_.size(), 1u);
    Tick();
    EXPECT_EQ(timers_.size(), 1u);  // the same routine, armed again
}

TEST_F(AchievementServiceTest, ABadgeFinishedAtLoadIsCounted) {
    int any = 0;
    auto sub = service_->OnAnyAchievementAchieved.Subscribe([&any] { ++any; });
    account_.LogIn(kOwn);
    AchievementStorageObject stored;
    // Both are at or above their amount of one. The surplus in A0 is kept as 3 and not cut down to
    // 1.
    stored.Achievements = {{"A0", 3}, {"A12", 1}};
    Arrive(stored);
    EXPECT_EQ(service_->AchievementBadgeCounter(), 1);
    EXPECT_EQ(any, 1);
    Draw();  // A0 and A12 are complete: neither counts again
    EXPECT_EQ(service_->Progress("A0"), 3);
    EXPECT_TRUE(platform_.submitted.empty());
}

TEST_F(AchievementServiceTest, OnlyFinishedAchievementsWithABadgeCountAsUnlockedBadges) {
    std::vector<std::string> finished;
    auto sub = service_->OnSpecificAchievementAchieved.Subscribe(
        [&finished](const std::string& name) { finished.push_back(name); });
    account_.LogIn(kOwn);
    Arrive(AchievementStorageObject{});
    Draw();
    EXPECT_EQ(finished, (std::vector<std::string>{"A0", "A12"}));
    EXPECT_EQ(service_->AchievementBadgeCounter(), 1);  // A12 unlocks none
}

TEST_F(AchievementServiceTest, AnotherAccountStartsFromItsOwnProgress) {
    account_.LogIn(kOwn);
    AchievementStorageObject stored;
    stored.Achievements = {{"A0", 1}};
    Arrive(stored);
    EXPECT_TRUE(service_->AchievementAchieved("A0"));
    // The login alone drops the first player's progress. The two checks below run before the new
    // load is answered, so nothing of A0 may show in between.
    account_.LogIn("0F0F0F0F0F0F0F0F");
    EXPECT_FALSE(service_->AchievementAchieved("A0"));
    EXPECT_FALSE(service_->Loaded());
    Arrive(AchievementStorageObject{});
    EXPECT_EQ(service_->Progress("A0"), 0);
}

}  // namespace
}  // namespace progression
