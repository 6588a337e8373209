/*
 * Runs the loading sequence up to the main menu and checks which SDKs start, in what order, and
 * when consent is asked. Start wires the fakes and a real SDKManager into a session, ReachMainMenu
 * takes it to the menu, and the log lines then show the path taken. One case has a network that
 * answers, the other has not.
 */
#include <gtest/gtest.h>

#include "SdkFakes.h"
#include "SessionFixture.h"

namespace session::test {
namespace {

using platform::SDKManager;

// The loading sequence with the real SDK manager over the stand-ins.
class SdkStartupTest : public SessionFixture {
  protected:
    // One flag feeds both the fake network and the manager's online check, so the two cannot
    // disagree.
    void Start(bool networkAnswers) {
        auto network = std::make_unique<FakeNetwork>();
        network->answers = networkAnswers;
        auto account = std::make_unique<FakeAccount>();
        account->answer = FakeAccount::Answer::AtOnce;
        SessionServices services;
        services.network = std::move(network);
        services.account = std::move(account);
        services.sdk = std::make_unique<SDKManager>(
            platform::test::RecordingSdks(sent_, dialog_), platform::SdkSettings{},
            [] {
                if (GameController* controller = GameController::Instance())
                    controller->LoadState(GameController::States::MainMenu);
            },
            [networkAnswers] { return networkAnswers; });
        // Subscribed before the session starts, so a readiness raised during loading is counted.
        databaseReady_ = SDKManager::OnFirebaseInit.Subscribe([this] { ++databaseReadies_; });
        StartSession(std::move(services));
    }
    // The lines holding the texts, in this order and each once.
    void ExpectInOrder(const std::vector<std::string>& texts) {
        double previous = 0.0;
        for (const std::string& text : texts) {
            // LoggedAt gives a single time, so the text has to occur exactly once for the order to
            // mean something.
            EXPECT_EQ(CountLogged(text), 1) << text;
            const double at = LoggedAt(text);
            EXPECT_GE(at, previous) << text;
            previous = at;
        }
    }

    platform::test::Sent sent_;
    platform::test::FakeDialog dialog_;
    engine::Subscription databaseReady_;
    int databaseReadies_ = 0;
};

TEST_F(SdkStartupTest, OnlineEverySdkStartsInOrderAndTheConsentIsAskedOverTheMenu) {
    Start(true);
    ReachMainMenu();
    // The state change comes last in the list: the consent question is still open when the menu is
    // reached, and it is answered below.
    ExpectInOrder({"Start Ping-Test", "LOADING", "Load Appsfyler", "Load Facebook SDK",
                   "Load GooglePlay", "[SDK Manager] GooglePlay sign in: True", "Load AATKit",
                   "[SDK Manager: AAKIT] Show required consent dialog",
                   "[SDK Manager: AAKIT] Failed to load - Checkers_Fullscreen",
                   "State changed: LoadingScreen -> MainMenu"});
    EXPECT_EQ(CountLogged("Facebook failed to init"), 0);
    EXPECT_EQ(databaseReadies_, 1);
    ASSERT_EQ(dialog_.shown, 1);
    dialog_.answer(true);
    EXPECT_EQ(CountLogged("[SDK Manager: AAKIT] Consent done - True"), 1);
    EXPECT_EQ(SDKManager::ConsentChoice(), true);
}

TEST_F(SdkStartupTest, OfflineNoSdkStartsAndNothingIsAsked) {
    Start(false);
    ReachMainMenu();
    ExpectInOrder({"Start Ping-Test", "SKIPPING", "State changed: LoadingScreen -> MainMenu"});
    // "[SDK Manager" without its closing bracket covers the plain lines and the AAKIT ones.
    // LOADING does not match the LoadingScreen of the state change, because the case differs.
    for (const char* line : {"LOADING", "Load Appsfyler", "Load GooglePlay", "Load AATKit",
                             "[SDK Manager", "Facebook failed to init"})
        EXPECT_EQ(CountLogged(line), 0) << line;
    EXPECT_EQ(databaseReadies_, 0);
    EXPECT_EQ(dialog_.shown, 0);
    EXPECT_FALSE(SDKManager::ConsentChoice());
}

}  // namespace
}  // namespace session::test
