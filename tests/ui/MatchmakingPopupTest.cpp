/*
 * Runs the shipped matchmaking popup against fake match and friend services, with time passing as
 * frames. A quick search shows a clock counting up and its Cancel stops the match service, while
 * an invitation shows a clock counting down and its Cancel, or the end of its time, withdraws it
 * through the friend service. The tests raise the services' events themselves to play the answers.
 * They also check that a request is not sent twice and that the popup leaves no listeners behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocalizationFixture.h"
#include "engine/Resources.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "session/GameMode.h"
#include "ui/UiComponents.h"
#include "ui/popups/MatchmakingPopupController.h"
#include "ui/popups/PopupManager.h"

namespace ui::test {
namespace {

using session::MatchmakingStates;

// The search as the match service runs it: stops are counted, states raised by the test.
class SearchingMatch : public session::MatchService {
  public:
    bool HasActiveRequest() const override { return true; }
    void StartMatchmaking() override {}
    void StopMatchmaking() override { ++stops; }
    void StartFriendMatch(const std::string&) override {}
    bool IsMatchActive() const override { return false; }
    bool IsFriendGame() const override { return false; }
    // The id the popup is expected to take over when InitEnemy is called with an empty one.
    std::string EnemyPlayFabId() const override { return "FOUND1"; }
    engine::Event<MatchmakingStates>& OnMatchmakingStateChanged() override { return changed; }
    std::string EnemyName() const override { return "Rival"; }
    bool LocalPlayerStarted() const override { return false; }
    bool SendAction(const std::string&, const std::string&, bool) override { return false; }
    void SendLeave(bool) override {}
    bool SendTimeout() override { return false; }
    // Both accessors return the same event, which is enough here because none of these tests
    // raises it.
    engine::Event<bool>& OnActionSubmitted() override { return submitted; }
    engine::Event<bool>& OnTimeoutSubmitted() override { return submitted; }
    engine::Event<rules::Players>& OnPlayerLeft() override { return left; }

    int stops = 0;
    engine::Event<MatchmakingStates> changed;
    engine::Event<bool> submitted;
    engine::Event<rules::Players> left;
};

// Invitations whose withdrawal the test answers.
class InvitingFriends : public session::FriendService {
  public:
    void StartUpdate() override {}
    void StopUpdate() override {}
    void Invite(const std::string&) override {}
    // Only notes the request. The answer comes when the test raises canceled, with true for
    // withdrawn and false for failed, so the time in between can be checked too.
    void CancelAction(const std::string& id) override { cancels.push_back(id); }
    engine::Event<bool>& OnInviteCanceled() override { return canceled; }

    std::vector<std::string> cancels;
    engine::Event<bool> canceled;
};

// The shipped "MatchInfo" popup opened by the popup manager, over a match controller holding
// the services.
class MatchmakingPopupTest : public LocalizationFixture {
  protected:
    MatchmakingPopupTest() {
        // The root is moved to the source assets before the service and the manager are created,
        // so that they work with the shipped texts and popup files instead of the fixture's
        // private folder.
        engine::Resources::Get().SetRoot(SOURCE_ASSETS);
        RegisterUiComponents();
        StartService("EN");
        manager_ = &NewObject("PopupManager").AddComponent<PopupManager>();
        auto& mode = NewObject("GameController").AddComponent<session::GameMode>();
        session::SessionServices services;
        auto match = std::make_unique<SearchingMatch>();
        auto friends = std::make_unique<InvitingFriends>();
        // The raw pointers must be taken before the unique_ptrs are moved away. The services then
        // belong to the game mode, and match_ and friends_ merely look at them.
        match_ = match.get();
        friends_ = friends.get();
        services.match = std::move(match);
        services.friends = std::move(friends);
        mode.SetServices(std::move(services));
        // GameActionStart is static and may already have listeners, so the tests compare with this
        // count instead of with zero.
        gameStartListeners_ = session::GameMode::GameActionStart.ListenerCount();
    }
    // A friend selects the waiting view, no friend the searching one. The function returns a
    // reference, so a missing popup can only be reported by EXPECT before it is dereferenced.
    MatchmakingPopupController& Open(const std::optional<MatchmakingFriend>& opponent = {}) {
        manager_->SetMatchmakingEvent(opponent ? "MatchWaiting" : "MatchSearch", opponent);
        engine::SceneObject* popup = manager_->GetMatchmaking();
        EXPECT_NE(popup, nullptr);
        return *popup->GetComponent<MatchmakingPopupController>();
    }
    std::string Text(const std::string& path) {
        engine::SceneObject* object = manager_->GetMatchmaking()->FindChild(path);
        return object ? object->GetComponent<engine::Text>()->Value() : "<missing>";
    }
    // Also false when a parent is hidden or the path doesn't exist, so a misspelt path would pass
    // an EXPECT_FALSE.
    bool Active(const std::string& path) {
        engine::SceneObject* object = manager_->GetMatchmaking()->FindChild(path);
        return object && object->ActiveInHierarchy();
    }
    // Counts on 60 frames making one second of popup time: Seconds(74) runs 4440 frames.
    void Seconds(int seconds) { Frames(60 * seconds); }

    static constexpr const char* kClock = "Container_PopUpPanel/Container_TimeText/TimeText";
    static constexpr const char* kWaitClock =
        "Container_PopUpPanel/Container_WaitTimeText/WaitTimeText";
    static constexpr const char* kCard = "Container_PopUpPanel/Enemy";

    PopupManager* manager_ = nullptr;
    SearchingMatch* match_ = nullptr;
    InvitingFriends* friends_ = nullptr;
    std::size_t gameStartListeners_ = 0;
};

TEST_F(MatchmakingPopupTest, AQuickSearchCountsUpAndCancelStopsTheSearchOnce) {
    MatchmakingPopupController& popup = Open();
    EXPECT_EQ(Text(kClock), "00 : 00");
    EXPECT_FALSE(Active(kWaitClock));
    EXPECT_FALSE(Active(kCard));
    Seconds(1);
    EXPECT_EQ(Text(kClock), "00 : 01");
    Seconds(74);
    // 1 and 74 seconds make 75, shown as one minute and 15 seconds.
    EXPECT_EQ(Text(kClock), "01 : 15");

    popup.Cancel()->Click();
    // The first click has disabled the button, so the second must not reach the match service.
    popup.Cancel()->Click();
    EXPECT_EQ(match_->stops, 1);
    EXPECT_FALSE(popup.Cancel()->Interactable());
    EXPECT_TRUE(Logged("matchmaking_stopped"));
    EXPECT_TRUE(friends_->cancels.empty());
}

TEST_F(MatchmakingPopupTest, TheOpponentsCardAndARestartedSearchKeepOneRegistration) {
    MatchmakingPopupController& popup = Open();
    popup.InitEnemy("", "Rival");
    // InitEnemy was given no id, so the popup asked the match service, which answers "FOUND1".
    EXPECT_EQ(popup.EnemyPlayFabId, "FOUND1") << "the match service's opponent";
    EXPECT_TRUE(Active(kCard));
    EXPECT_EQ(Text(std::string(kCard) + "/Label_Name"), "Rival");
    EXPECT_EQ(manager_->GetMatchmaking()
                  ->FindChild(std::string(kCard) + "/Image_Avatar")
                  ->GetComponent<engine::Image>()
                  ->Sprite(),
              "Textures/AVT_Default");

    popup.Cancel()->Click();
    // The search starts again and finds someone else.
    match_->changed.Raise(MatchmakingStates::Searching);
    // The Searching state makes Cancel usable again after the click above had disabled it.
    EXPECT_TRUE(popup.Cancel()->Interactable());
    popup.InitEnemy("OTHER", "Other");
    EXPECT_EQ(popup.EnemyPlayFabId, "OTHER");
    // Two calls of InitEnemy and a restarted search must leave one listener, not one per call;
    // otherwise a single game start would be handled several times.
    EXPECT_EQ(session::GameMode::GameActionStart.ListenerCount(), gameStartListeners_ + 1);
    EXPECT_EQ(match_->changed.ListenerCount(), 1u);
    popup.Cancel()->Click();
    // One stop for each of the two searches: the first before the restart, the second now.
    EXPECT_EQ(match_->stops, 2);

    session::GameMode::GameActionStart.Raise();
    EXPECT_EQ(manager_->GetMatchmaking(), nullptr);
    // The manager lets go of the popup at once, but its subscriptions are checked a frame later,
    // when the object itself has been removed.
    Frames(1);
    EXPECT_EQ(session::GameMode::GameActionStart.ListenerCount(), gameStartListeners_);
    EXPECT_EQ(match_->changed.ListenerCount(), 0u);
}

TEST_F(MatchmakingPopupTest, AnInvitationCountsDownAndIsWithdrawnOnceWhenItRunsOut) {
    MatchmakingPopupController& popup = Open(MatchmakingFriend{"FRIEND1", "Bea"});
    EXPECT_EQ(popup.EnemyPlayFabId, "FRIEND1");
    EXPECT_EQ(Text(kWaitClock), "03 : 00");
    EXPECT_FALSE(Active(kClock));
    EXPECT_EQ(Text(std::string(kCard) + "/Label_Name"), "Bea");
    Seconds(1);
    EXPECT_EQ(Text(kWaitClock), "02 : 59");
    // With the second before it this makes 180, the whole three minutes. The clock reads zero, yet
    // the invitation is not withdrawn until the next second passes.
    Seconds(179);
    EXPECT_EQ(Text(kWaitClock), "00 : 00");
    EXPECT_TRUE(friends_->cancels.empty());
    Seconds(1);
    EXPECT_EQ(friends_->cancels, std::vector<std::string>{"FRIEND1"});
    Seconds(10);
    EXPECT_EQ(friends_->cancels.size(), 1u) << "asked once, not every second";
    EXPECT_EQ(Text(kWaitClock), "00 : 00");

    // Only the positive answer closes the popup; until then it stays open with its clock at zero.
    friends_->canceled.Raise(true);
    EXPECT_EQ(manager_->GetMatchmaking(), nullptr);
}

TEST_F(MatchmakingPopupTest, AWithdrawalThatFailsLeavesTheInvitationToCancelAgain) {
    MatchmakingPopupController& popup = Open(MatchmakingFriend{"FRIEND1", "Bea"});
    popup.Cancel()->Click();
    EXPECT_FALSE(popup.Cancel()->Interactable());
    // A failed withdrawal keeps the popup open and enables Cancel again, so that the second click
    // sends a second request.
    friends_->canceled.Raise(false);
    ASSERT_NE(manager_->GetMatchmaking(), nullptr);
    EXPECT_TRUE(popup.Cancel()->Interactable());
    popup.Cancel()->Click();
    EXPECT_EQ(friends_->cancels.size(), 2u);
    // Cancelling an invitation goes to the friend service alone and never stops a search.
    EXPECT_EQ(match_->stops, 0);
    // The clock running out later asks no more.
    Seconds(185);
    // 185 seconds is past the point where an untouched invitation is withdrawn by itself, which
    // would have been a third request.
    EXPECT_EQ(friends_->cancels.size(), 2u);
}

}  // namespace
}  // namespace ui::test
