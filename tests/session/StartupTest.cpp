/*
 * Runs the session's startup on simulated time, with fakes standing in for the network, the
 * account and the SDKs, and checks what gets started, in which order and when. Each test calls
 * Start once with the behaviour it wants, then runs until the main menu is requested or reached.
 * The expectations afterwards read three records: the log with its times, the login count and the
 * SDK fake's list of calls.
 */
#include <gtest/gtest.h>

#include "SessionFixture.h"

namespace session::test {
namespace {

class StartupTest : public SessionFixture {
  protected:
    void Start(bool networkAnswers, FakeAccount::Answer answer, bool facebookWorks = true) {
        auto network = std::make_unique<FakeNetwork>();
        network->answers = networkAnswers;
        auto account = std::make_unique<FakeAccount>();
        account->answer = answer;
        auto sdk = std::make_unique<FakeSdk>(runtime_);
        sdk->facebookWorks = facebookWorks;
        // The services take ownership below, which empties these unique_ptrs, so the plain
        // pointers must be taken before the moves.
        account_ = account.get();
        sdk_ = sdk.get();
        SessionServices services;
        services.network = std::move(network);
        services.account = std::move(account);
        services.sdk = std::move(sdk);
        StartSession(std::move(services));
    }
    // The simulated time at which the main menu is requested.
    double MenuRequestedAt() {
        // EXPECT is used because ASSERT needs a function returning void; after a timeout the test
        // goes on with the time reached.
        EXPECT_TRUE(RunUntil([&] { return controller_->PendingState() == States::MainMenu; }));
        return runtime_.Time();
    }

    // Both pointers are non-owning and stay null until Start has run.
    FakeAccount* account_ = nullptr;
    FakeSdk* sdk_ = nullptr;
};

TEST_F(StartupTest, WithoutNetworkTheMenuIsRequestedAfterAboutTwoSeconds) {
    Start(false, FakeAccount::Answer::AtOnce);
    const double at = MenuRequestedAt();
    EXPECT_GT(at, 1.95);
    EXPECT_LT(at, 2.2);
    EXPECT_EQ(CountLogged("Start Ping-Test"), 1);
    EXPECT_EQ(CountLogged("Ping Result: 10 Fails, Time: -1"), 1);
    EXPECT_EQ(CountLogged("SKIPPING"), 1);
    // The last half second lies between the skip and the menu request, so the failed ping accounts
    // for roughly the first 1.5 of the two seconds.
    EXPECT_NEAR(at - LoggedAt("SKIPPING"), 0.5, 0.02);
    // Offline nothing else starts.
    EXPECT_EQ(account_->logins, 0);
    EXPECT_TRUE(sdk_->calls.empty());
    EXPECT_EQ(CountLogged("LOADING"), 0);
    ReachMainMenu();
}

TEST_F(StartupTest, WithNetworkButNoLoginAnswerTheAdvertStartWaitsFiveSeconds) {
    Start(true, FakeAccount::Answer::Never);
    ReachMainMenu();
    EXPECT_EQ(CountLogged("Ping Result: -1 Fails, Time: 12"), 1);
    EXPECT_EQ(CountLogged("SKIPPING"), 0);
    EXPECT_EQ(account_->logins, 1);
    const std::vector<std::string> order = {"InitFirebase",    "InitAppsflyer",
                                            "InitFacebook",    "FacebookActivateApp",
                                            "InitGameService", "InitAATKit"};
    EXPECT_EQ(sdk_->calls, order);
    double previous = 0.0;
    for (const char* line :
         {"LOADING", "Load Appsfyler", "Load Facebook SDK", "Load GooglePlay", "Load AATKit"}) {
        const double at = LoggedAt(line);
        // Equal times are allowed, since several steps may fall into the same frame.
        EXPECT_GE(at, previous) << line;
        previous = at;
    }
    // The wait lies between the log line and the SDK call, so the two times are compared directly.
    EXPECT_NEAR(sdk_->aatkitAt - LoggedAt("Load AATKit"), 5.0, 0.05);
    EXPECT_EQ(mode_->PlayFabLoginTime, -1.0f);
}

TEST_F(StartupTest, AnyLoginAnswerEndsTheWaitAtOnce) {
    Start(true, FakeAccount::Answer::AtOnce, /*facebookWorks=*/false);
    ReachMainMenu();
    EXPECT_LT(sdk_->aatkitAt - LoggedAt("Load AATKit"), 0.05);
    // A failing Facebook start is only logged: the menu was still reached and AATKit still
    // started.
    EXPECT_EQ(CountLogged("Facebook failed to init"), 1);
    // The answer's listener is gone: a late answer changes nothing.
    account_->OnLogin().Raise(false);
    EXPECT_EQ(mode_->PlayFabLoginTime, -1.0f);
}

}  // namespace
}  // namespace session::test
