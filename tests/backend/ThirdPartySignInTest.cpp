/*
 * Drives Google and Facebook sign-in from the login call to the resulting account link, checking
 * events, dialogs, log lines and session id after each flow. A test gets a Game from LoggedIn,
 * picks an identity, starts a sign-in and pumps the shared dispatcher and timers until the flow
 * ends or asks something; Answer then presses a button and pumps again. All games of a test talk
 * to the same server, so a link made on one device is met by the next. Events pile up in the Game,
 * so a test clears them between flows.
 */
#include <gtest/gtest.h>

#include <iostream>

#include "EmbeddedServer.h"
#include "FakeTitleService.h"
#include "backend/AccountService.h"
#include "backend/DevProviderBrowser.h"
#include "backend/OidcSignInPlatforms.h"
#include "backend/PlayFabExceptions.h"

namespace backend::testing {
namespace {

using Events = std::vector<std::string>;

// Google and Facebook sign-in of the game's client stack against a real server with its
// development identity provider. The "browser" picks the identity the test named on the
// provider's page (or cancels), which sends the redirect to the game.
class ThirdPartySignIn : public ::testing::Test {
  protected:
    // One simulated device with its own client stack. The members are declared in the order they
    // depend on each other: accounts is built over queue, device and dialogs, and queue over api.
    // subs comes last, so the listeners are gone before the events list they write to.
    struct Game {
        Game(ThirdPartySignIn& owner, const std::string& deviceId)
            : api({owner.server->Url(), "", std::chrono::milliseconds(5000)},
                  SendThrough(*owner.http)),
              queue(api, owner.timers),
              device({deviceId, "Test", "Linux"}),
              accounts(queue, device, dialogs),
              platforms(owner.server->Url(), *owner.http, [&owner](const std::string& url) {
                  // The identity is read when the browser is opened, not when the Game is built,
                  // so a test can change the player between two flows of the same Game.
                  return DevProviderBrowser(owner.identity)(url);
              }) {
            accounts.SetSignInPlatforms(&platforms.Google(), &platforms.Facebook());
            accounts.SetAnalyticsReporter([this](const std::string& e) { analytics.push_back(e); });
        }
        HttpPlayFabApi api;
        PlayFabService queue;
        FixedDeviceId device;
        FakeDialogs dialogs;
        AccountService accounts;
        OidcSignInPlatforms platforms;
        Events events, analytics;
        std::vector<engine::Subscription> subs;
    };

    // The captured log is printed only for a failed test. The games go before the HTTP client
    // because their api and platforms were built over it.
    void TearDown() override {
        if (HasFailure())
            for (const auto& line : log.lines)
                std::cout << line.text << "\n";
        games.clear();
        http.reset();
    }

    bool Pump(const std::function<bool()>& done) {
        // The queue runs on these timers and nothing else in the fixture advances them; without
        // this step, work that waits for a timer would never get its turn.
        return testsupport::PumpUntil(dispatcher, done, [this] { timers.Update(0.25); });
    }

    // Adds a client for the device and returns once its login is complete. A second call with the
    // same id acts like a restart of the game: a new client, while the server still knows which
    // account the device is bound to. The reference stays valid when games grows, since the vector
    // holds pointers.
    Game& LoggedIn(const std::string& deviceId) {
        games.push_back(std::make_unique<Game>(*this, deviceId));
        Game& game = *games.back();
        // Turns each outcome into text such as "OnLogin:true", so that one list shows both the
        // results and their order across the three events.
        auto record = [&game](const char* name) {
            return [&game, name](bool ok) {
                game.events.push_back(std::string(name) + (ok ? ":true" : ":false"));
            };
        };
        // Subscribed before Login, so the first OnLogin cannot be missed.
        game.subs.push_back(game.accounts.OnLogin.Subscribe(record("OnLogin")));
        game.subs.push_back(game.accounts.OnGoogleLogin.Subscribe(record("OnGoogleLogin")));
        game.subs.push_back(game.accounts.OnFacebookLogin.Subscribe(record("OnFacebookLogin")));
        game.accounts.Login();
        game.platforms.Load();
        // Device login and platform loading are started together, so the wait covers both; a test
        // can then sign in at once.
        EXPECT_TRUE(Pump([&] { return !game.events.empty() && game.platforms.Loaded(); }));
        EXPECT_EQ(game.events, Events{"OnLogin:true"});
        game.events.clear();
        return game;
    }

    // Signs in with Google as `who`; waits until the flow ends or asks a question.
    void Google(Game& game, const std::string& who) {
        identity = who;
        // Questions of an earlier flow would end the wait below at once, because it stops as soon
        // as there are more than 0.
        game.dialogs.questions.clear();
        game.accounts.LoginGoogle();
        WaitForFlow(game, 0);
    }
    // Until the flow ends or asks more than `asked` questions.
    void WaitForFlow(Game& game, std::size_t asked) {
        // A flow that asks something goes on only after an answer, so the question count is the
        // second way out. With one question on record, Answer passes 1 and the pump stops at the
        // second question or at the end of the flow.
        EXPECT_TRUE(Pump([&] {
            return !game.accounts.HasActiveRequest() || game.dialogs.questions.size() > asked;
        }));
    }
    // Needs an open question. The callback is copied and both slots are emptied before it runs,
    // because the answer may open the next dialog at once and set new callbacks, which a later
    // reset would wipe out. The question count is taken before the call for the same reason.
    void Answer(Game& game, bool yes) {
        auto answer = yes ? game.dialogs.confirm : game.dialogs.cancel;
        game.dialogs.confirm = game.dialogs.cancel = nullptr;
        const auto asked = game.dialogs.questions.size();
        answer();
        WaitForFlow(game, asked);
    }
    // Alice's Google identity linked to a fresh account on device-A.
    Game& AliceOnDeviceA() {
        Game& a = LoggedIn("device-A");
        Google(a, "alice");
        EXPECT_EQ(a.events, Events{"OnGoogleLogin:true"});
        a.events.clear();
        return a;
    }
    // The account the API's commands run as. Tests compare it with GetPlayfabId of the account
    // service, since the two must agree after a switch and after a refusal.
    std::string Session(Game& game) { return game.api.GetAuthenticationContext().PlayFabId; }

    testsupport::QuietStderr quiet;
    testsupport::EmbeddedServer server{"checkers-signin-test", true};
    engine::Dispatcher dispatcher;
    std::unique_ptr<engine::HttpClient> http = std::make_unique<engine::HttpClient>(dispatcher);
    FrameTimers timers;
    LogCapture log;
    std::vector<std::unique_ptr<Game>> games;
    // Shared by the browsers of all games; empty stands for a player who closes the provider's
    // page.
    std::string identity;
};

TEST_F(ThirdPartySignIn, AnIdentityNoAccountHasIsLinkedWithoutAQuestion) {
    Game& a = AliceOnDeviceA();
    EXPECT_TRUE(a.accounts.IsGoogleLinked());
    EXPECT_TRUE(a.dialogs.questions.empty());
    EXPECT_TRUE(log.Has("third party service has no associated account -> auto link"));
    EXPECT_TRUE(log.Has("Service was successful linked to account"));
    EXPECT_FALSE(a.accounts.HasActiveRequest());
    // Its own device signing in again: no question, the login stays.
    const auto id = a.accounts.GetPlayfabId();
    // Alice's identity now has an account, but it is the one already logged in, so there is
    // nothing to choose and the id must stay the same.
    Google(a, "alice");
    EXPECT_EQ(a.events, Events{"OnGoogleLogin:true"});
    EXPECT_TRUE(log.Has("You already bounded to this account"));
    EXPECT_TRUE(a.dialogs.questions.empty());
    EXPECT_EQ(a.accounts.GetPlayfabId(), id);
    EXPECT_EQ(Session(a), *id);
}

// The first answer accepts the switch to alice's account, the second decides whether the device is
// bound to it. Each pass uses a fresh device, so the second does not start from what the first
// left on the server.
TEST_F(ThirdPartySignIn, SwitchingToTheOtherAccountWithOrWithoutMovingTheDevice) {
    Game& a = AliceOnDeviceA();
    const std::string aliceAccount = *a.accounts.GetPlayfabId();
    for (bool moveDevice : {false, true}) {
        SCOPED_TRACE(moveDevice ? "device moves" : "device stays");
        Game& b = LoggedIn(moveDevice ? "device-C" : "device-B");
        const std::string own = *b.accounts.GetPlayfabId();
        Google(b, "alice");
        ASSERT_EQ(b.dialogs.questions, Events{"title_popup_account_selection/Template2"});
        Answer(b, true);
        ASSERT_EQ(b.dialogs.questions.back(), "title_popup_rebind/Template2");
        Answer(b, moveDevice);
        // A switch changes the account, so OnLogin is raised as well, and before OnGoogleLogin; a
        // plain link raises only the latter.
        EXPECT_EQ(b.events, (Events{"OnLogin:true", "OnGoogleLogin:true"}));
        EXPECT_EQ(b.dialogs.events, Events{"OpenAccountInfoView"});
        EXPECT_EQ(b.accounts.GetPlayfabId(), aliceAccount);
        EXPECT_EQ(Session(b), aliceAccount);
        EXPECT_TRUE(b.accounts.IsGoogleLinked());
        // The device's own login shows where its binding is now.
        Game& again = LoggedIn(moveDevice ? "device-C" : "device-B");
        // With device-B the binding was left alone and a new login finds the device's own account;
        // with device-C it was moved and the login lands in alice's.
        EXPECT_EQ(*again.accounts.GetPlayfabId(), moveDevice ? aliceAccount : own);
    }
}

// Keeping the current account leads to a second question, because the identity belongs to another
// account. A no ends the flow with failure, a yes takes the identity over.
TEST_F(ThirdPartySignIn, KeepingTheCurrentAccountLinksToItAndForcingTakesTheIdentity) {
    Game& a = AliceOnDeviceA();
    Game& b = LoggedIn("device-B");
    const std::string own = *b.accounts.GetPlayfabId();
    Google(b, "alice");
    Answer(b, false);  // keep the current account: the link is tried, alice is claimed
    ASSERT_EQ(b.dialogs.questions.back(), "title_popup_link/Template2");
    EXPECT_TRUE(log.Has("Third party service already linked to other account"));
    EXPECT_EQ(Session(b), own);
    Answer(b, false);
    EXPECT_EQ(b.events, Events{"OnGoogleLogin:false"});
    EXPECT_FALSE(b.accounts.IsGoogleLinked());
    EXPECT_EQ(Session(b), own);  // later commands run as b, not as alice's account

    b.events.clear();
    // The refusal left alice with her old account, so the same two questions come again and only
    // the last answer differs.
    Google(b, "alice");
    Answer(b, false);
    Answer(b, true);  // link with force
    EXPECT_EQ(b.events, Events{"OnGoogleLogin:true"});
    EXPECT_TRUE(b.accounts.IsGoogleLinked());
    EXPECT_EQ(b.accounts.GetPlayfabId(), own);
    EXPECT_EQ(Session(b), own);
    // Alice now signs in to b's account from anywhere.
    Game& c = LoggedIn("device-C");
    // Device-C has an account of its own, so c is asked too: yes switches to the account alice now
    // belongs to, no leaves the device's binding as it is.
    Google(c, "alice");
    Answer(c, true);
    Answer(c, false);
    EXPECT_EQ(c.accounts.GetPlayfabId(), own);
    (void)a;
}

// The account holds bob when alice is tried, so keeping it ends in a message instead of the
// question about a forced link.
TEST_F(ThirdPartySignIn, AnAccountWithAnotherIdentityOfTheKindGetsThePopupAndStaysIdle) {
    AliceOnDeviceA();
    Game& b = LoggedIn("device-B");
    const std::string own = *b.accounts.GetPlayfabId();
    Google(b, "bob");
    ASSERT_TRUE(b.accounts.IsGoogleLinked());
    b.events.clear();
    Google(b, "alice");
    Answer(b, false);
    EXPECT_EQ(b.dialogs.messages, Events{"title_popup_accountalreadylinked_error/"
                                         "txt_popup_accountalreadylinked_error/Template"});
    EXPECT_EQ(b.events, Events{"OnGoogleLogin:false"});
    EXPECT_FALSE(b.accounts.HasActiveRequest());
    EXPECT_EQ(Session(b), own);
}

// Carol has no account, yet she is not linked silently, because the account already has a Google
// identity. Agreeing first unlinks alice and then links carol.
TEST_F(ThirdPartySignIn, RelinkReplacesTheIdentityOnlyWhenThePlayerAgrees) {
    Game& a = AliceOnDeviceA();
    Google(a, "carol");
    ASSERT_EQ(a.dialogs.questions, Events{"title_popup_relink/Template2"});
    Answer(a, false);
    EXPECT_EQ(a.events, Events{"OnGoogleLogin:false"});
    EXPECT_TRUE(log.Has("relink cancel"));
    a.events.clear();

    Google(a, "carol");
    Answer(a, true);
    EXPECT_EQ(a.events, Events{"OnGoogleLogin:true"});
    EXPECT_TRUE(log.Has("Unlink third party service success"));
    EXPECT_TRUE(a.accounts.IsGoogleLinked());
    // Alice is free again, carol is a's.
    Game& b = LoggedIn("device-B");
    // No question and a successful link show that the relink really released alice on the server.
    Google(b, "alice");
    EXPECT_TRUE(b.dialogs.questions.empty());
    EXPECT_TRUE(b.accounts.IsGoogleLinked());
}

TEST_F(ThirdPartySignIn, AFailedBindKeepsTheCurrentAccountWithoutOnLogin) {
    AliceOnDeviceA();
    Game& b = LoggedIn("device-B");
    const auto own = b.accounts.GetPlayfabId();
    Google(b, "alice");
    Answer(b, true);
    // Set between the two answers, so that the one call to fail is the one sent by the second
    // answer, the bind.
    server->FailNextCalls(1, 400, "InvalidParams", 1000);
    Answer(b, true);
    EXPECT_EQ(b.events, Events{"OnGoogleLogin:false"});
    EXPECT_TRUE(log.Has(engine::LogLevel::Error, "Failed to bind ?!"));
    EXPECT_EQ(b.accounts.GetPlayfabId(), own);
    // The session must be back on the device's own account too, or later commands would run as
    // alice's.
    EXPECT_EQ(Session(b), *own);
}

TEST_F(ThirdPartySignIn, FacebookLinksCancelsAndNeverLogsTheRawResult) {
    Game& a = LoggedIn("device-A");
    identity = "";  // the player closes the provider's page
    a.accounts.LoginFacebook();
    ASSERT_TRUE(Pump([&] { return !a.events.empty(); }));
    EXPECT_EQ(a.events, Events{"OnFacebookLogin:false"});
    EXPECT_TRUE(log.Has(engine::LogLevel::Error, "third party login failed"));
    EXPECT_FALSE(log.Has("added: LoginWithThirdParty"));  // no command was sent
    EXPECT_FALSE(a.accounts.HasActiveRequest());

    a.events.clear();
    identity = "dave";
    a.accounts.LoginFacebook();
    WaitForFlow(a, 0);
    EXPECT_EQ(a.events, Events{"OnFacebookLogin:true"});
    EXPECT_TRUE(a.accounts.IsFacebookLinked());
    EXPECT_FALSE(a.accounts.IsGoogleLinked());
    // The list is not cleared after the cancelled attempt, so a single entry also shows that
    // cancelling reports nothing.
    EXPECT_EQ(a.analytics, Events{"profile_signedup_facebook"});

    // A provider that fails: the error text is logged, nothing the provider answered.
    a.events.clear();
    identity = "not valid";
    a.accounts.LoginFacebook();
    ASSERT_TRUE(Pump([&] { return !a.events.empty(); }));
    EXPECT_EQ(a.events, Events{"OnFacebookLogin:false"});
    EXPECT_TRUE(
        log.Has(engine::LogLevel::Error, "Facebook login failed: no browser could be opened"));
    // The capture spans the whole test, so this covers the successful sign-in as well as the two
    // failed ones.
    for (const auto& line : log.lines)
        EXPECT_EQ(line.text.find("eyJ"), std::string::npos) << line.text;  // no token text
}

TEST_F(ThirdPartySignIn, RefusalsBeforeAnyCommand) {
    Game& a = LoggedIn("device-A");
    // A service that never gets SetSignInPlatforms. Facebook sign-in then throws, while Google
    // sign-in below ends quietly.
    AccountService bare(a.queue, a.device, a.dialogs);
    EXPECT_THROW(bare.LoginFacebook(), std::runtime_error);
    identity = "alice";
    a.accounts.LoginGoogle();
    // Nothing is pumped after the first LoginGoogle, so its flow is still active; one running flow
    // blocks both providers.
    EXPECT_THROW(a.accounts.LoginGoogle(), ActiveRequestException);
    EXPECT_THROW(a.accounts.LoginFacebook(), ActiveRequestException);
    WaitForFlow(a, 0);
    // Without a platform Google sign-in ends at once with failure.
    bare.LoginGoogle();
    EXPECT_FALSE(bare.HasActiveRequest());
}

}  // namespace
}  // namespace backend::testing
