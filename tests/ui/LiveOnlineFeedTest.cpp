/*
 * Checks when the online feed reports the player as online, which takes both a login and a
 * reachable backend. The login flag, the login event and the ping are handed in as sources, and a
 * ping only stores its callback until the test answers it. Every reported change is recorded, so
 * the tests can also tell that an unchanged state is not reported again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ui/screens/LiveOnlineFeed.h"

namespace ui {
namespace {

// The two answers differ on purpose of the check: a feed that mixed them up would fail the verdict
// test.
class GateStub : public VersionGate {
  public:
    bool IsInitialized() const override { return true; }
    bool IsValidForMultiplayer() const override { return false; }
    engine::Event<bool>& OnMultiplayerValidation() override { return validation; }
    engine::Event<bool> validation;
};

// The feed over a login and a ping the test answers.
struct LiveOnlineFeedTest : ::testing::Test {
    LiveOnlineFeedTest() {
        LiveOnlineFeed::Sources sources;
        auto gate = std::make_unique<GateStub>();
        // Keeps a plain pointer before the ownership moves into the feed; it is valid only as long
        // as the feed lives.
        gate_ = gate.get();
        sources.gate = std::move(gate);
        sources.loggedIn = [this] { return loggedIn; };
        sources.onLogin = &onLogin;
        sources.ping = [this](std::function<void(bool)> done) { pings.push_back(std::move(done)); };
        feed = std::make_unique<LiveOnlineFeed>(std::move(sources));
        changes_ = feed->onlineChanged.Subscribe([this](bool on) { changes.push_back(on); });
    }
    // Takes the oldest callback out of the list before running it, because it may start another
    // ping and so change the list.
    void Answer(bool reachable) {
        ASSERT_FALSE(pings.empty());
        auto done = std::move(pings.front());
        pings.erase(pings.begin());
        done(reachable);
    }

    bool loggedIn = true;
    engine::Event<bool> onLogin;
    std::vector<std::function<void(bool)>> pings;
    std::vector<bool> changes;
    GateStub* gate_ = nullptr;
    std::unique_ptr<LiveOnlineFeed> feed;
    engine::Subscription changes_;
};

TEST_F(LiveOnlineFeedTest, OnlineFollowsTheBackendsAnswers) {
    EXPECT_FALSE(feed->Online());
    feed->CheckReachability();
    feed->CheckReachability();  // one check at a time
    ASSERT_EQ(pings.size(), 1u);
    Answer(true);
    EXPECT_TRUE(feed->Online());
    feed->CheckReachability();
    Answer(true);  // no change, no report
    feed->CheckReachability();
    Answer(false);
    EXPECT_FALSE(feed->Online());
    // Three answers came in, but the second repeated the state, so only two changes are reported.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(LiveOnlineFeedTest, ALoginCountsAtOnceAndAsksTheBackendAgain) {
    loggedIn = false;
    feed->CheckReachability();
    Answer(true);
    EXPECT_FALSE(feed->Online()) << "reachable, but not logged in";
    loggedIn = true;
    // The earlier answer is remembered, so the login turns the feed online at once. It also starts
    // a new ping, whose answer can still take that back.
    onLogin.Raise(true);
    EXPECT_TRUE(feed->Online());
    EXPECT_EQ(pings.size(), 1u);
    Answer(false);
    EXPECT_FALSE(feed->Online());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(LiveOnlineFeedTest, AnAnswerAfterTheFeedIsGoneIsDropped) {
    feed->CheckReachability();
    feed.reset();
    // The stored callback outlives the feed and still runs, so it must not touch the destroyed
    // object.
    Answer(true);
    EXPECT_TRUE(changes.empty());
}

TEST_F(LiveOnlineFeedTest, TheVersionVerdictIsTheGates) {
    EXPECT_TRUE(feed->IsInitialized());
    EXPECT_FALSE(feed->IsValidForMultiplayer());
    // Compares addresses: subscribers have to reach the gate's own event and not a copy.
    EXPECT_EQ(&feed->OnMultiplayerValidation(), &gate_->validation);
}

}  // namespace
}  // namespace ui
