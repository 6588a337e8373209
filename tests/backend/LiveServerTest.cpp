/*
 * Runs the account service, command queue and HTTP api against an embedded server, so both sides
 * of the protocol are tested together. A test creates one or more game clients, starts an
 * operation and pumps frames until an event, a dialog or a command's outcome shows that it has
 * ended. Pumping drains the dispatcher that the HTTP client was given and moves the queue's
 * timers, so without it an operation makes no progress. All clients of a test share one server,
 * HTTP client and clock, and differ by their device id.
 */
#include <gtest/gtest.h>

#include "EmbeddedServer.h"
#include "FakeTitleService.h"
#include "backend/AccountCommands.h"
#include "backend/AccountService.h"
#include "backend/CastHelper.h"
#include "backend/CloudScriptCommands.h"
#include "backend/MatchmakingCommands.h"
#include "backend/PlayerLookupCommands.h"
#include "backend/StorageCommands.h"

namespace backend::testing {
namespace {

// The game's client stack against a real server on a loopback port. Network time is real; the
// queue's pauses run on the test's clock, which moves a quarter second per turn of the loop.
class LiveServer : public ::testing::Test {
  protected:
    // One client with its own api, queue, dialogs and account service. The members are built in
    // the order they are declared, and each one uses those above it: the queue needs the api, and
    // the accounts need the queue, device and dialogs. `subs` comes last so that the subscriptions
    // are dropped first, while `events` and `accounts` still exist.
    struct Game {
        Game(LiveServer& owner, const std::string& deviceId)
            : api({owner.server->Url(), "", std::chrono::milliseconds(5000)},
                  SendThrough(*owner.http)),
              queue(api, owner.timers),
              device({deviceId, "Test", "Linux"}),
              accounts(queue, device, dialogs) {}
        HttpPlayFabApi api;
        PlayFabService queue;
        FixedDeviceId device;
        FakeDialogs dialogs;
        AccountService accounts;
        std::vector<std::string> events;
        std::vector<engine::Subscription> subs;
    };

    void TearDown() override {
        // The games go before the HTTP client because each game's api sends through it.
        games.clear();
        http.reset();
    }

    Game& NewGame(const std::string& deviceId) {
        // Held by pointer, so a Game keeps its address when the vector grows. The recorders below
        // and the references that tests hold to earlier games depend on that.
        games.push_back(std::make_unique<Game>(*this, deviceId));
        Game& game = *games.back();
        // Makes a handler that notes an event as its name and outcome, for example "OnLogin:true".
        // The order of entries is the order in which the events were raised.
        auto record = [&game](const char* name) {
            return [&game, name](bool ok) {
                game.events.push_back(std::string(name) + (ok ? ":true" : ":false"));
            };
        };
        game.subs.push_back(game.accounts.OnLogin.Subscribe(record("OnLogin")));
        game.subs.push_back(game.accounts.OnPlayFabLogin.Subscribe(record("OnPlayFabLogin")));
        game.subs.push_back(game.accounts.OnPlayFabRegister.Subscribe(record("OnPlayFabRegister")));
        game.subs.push_back(game.accounts.OnUnlinkDevice.Subscribe(record("OnUnlinkDevice")));
        return game;
    }

    // Network time is real; the queue's clock moves a quarter second per frame.
    bool Pump(const std::function<bool()>& done) {
        return testsupport::PumpUntil(dispatcher, done, [this] { timers.Update(0.25); });
    }
    bool Idle(Game& game) { return game.queue.Queue().Empty(); }

    // Goes through a device login and then empties the event list, so a test's later comparisons
    // contain only what it caused itself. Calling it again with the same device id acts as a
    // restart of the game on that device.
    Game& LoggedIn(const std::string& deviceId) {
        Game& game = NewGame(deviceId);
        game.accounts.Login();
        EXPECT_TRUE(Pump([&] { return !game.events.empty(); }));
        EXPECT_EQ(game.events, std::vector<std::string>{"OnLogin:true"});
        game.events.clear();
        return game;
    }

    // Runs one command to its final outcome; answers the error code (Success when it worked).
    PlayFabErrorCode Run(Game& game, std::shared_ptr<PlayFabCommand> command,
                         int* retries = nullptr) {
        // Both callbacks of the command are replaced here, so a caller that needs the result's
        // contents must use the queue directly. The optional separates "not finished" from a
        // finished outcome; if the pump gives up, the test fails and UnknownError is returned.
        std::optional<PlayFabErrorCode> outcome;
        command->UserSuccess = [&](const PlayFabCommand::Result&) {
            outcome = PlayFabErrorCode::Success;
        };
        command->UserErrorCallback = [&](const PlayFabError& e, bool retry) {
            // A failure that will be retried is not the outcome. It is only counted, and the pump
            // goes on until a success or a final error arrives.
            if (retry) {
                if (retries)
                    ++*retries;
                return;
            }
            outcome = e.Error;
        };
        game.queue.Request(command);
        EXPECT_TRUE(Pump([&] { return outcome.has_value(); })) << command->ClassName();
        return outcome.value_or(PlayFabErrorCode::UnknownError);
    }

    // The order of these members matters: the server is built before the client side and destroyed
    // after it, and the HTTP client must not outlive the dispatcher it was given.
    testsupport::QuietStderr quiet;
    testsupport::EmbeddedServer server{"checkers-backend-test"};
    engine::Dispatcher dispatcher;
    std::unique_ptr<engine::HttpClient> http = std::make_unique<engine::HttpClient>(dispatcher);
    FrameTimers timers;
    LogCapture log;
    std::vector<std::unique_ptr<Game>> games;
};

// The server ties the account to the device id: a second client with "device-A" gets the same
// player, one with "device-B" a different one. The account counts as bound to the device, yet no
// sign-in method is linked to it.
TEST_F(LiveServer, DeviceLoginCreatesTheAccountOnceAndFindsItAgain) {
    Game& first = LoggedIn("device-A");
    const auto id = first.accounts.GetPlayfabId();
    ASSERT_TRUE(id && !id->empty());
    EXPECT_FALSE(first.accounts.AnyLinked());
    EXPECT_TRUE(first.accounts.IsDeviceBound(*first.accounts.GetData()));
    EXPECT_TRUE(first.queue.GetOnlineState());
    Game& again = LoggedIn("device-A");
    EXPECT_EQ(again.accounts.GetPlayfabId(), id);
    Game& other = LoggedIn("device-B");
    EXPECT_NE(other.accounts.GetPlayfabId(), id);
}

TEST_F(LiveServer, EmailAccountLoginPathsAndRefusals) {
    Game& owner = LoggedIn("device-A");
    owner.accounts.RegisterAccount("ann@example.org", "secret-1", "ann_42");
    ASSERT_TRUE(Pump([&] { return !owner.events.empty(); }));
    ASSERT_EQ(owner.events, std::vector<std::string>{"OnPlayFabRegister:true"});
    EXPECT_TRUE(owner.accounts.IsPlayFabLinked());

    // Another device: by e-mail, then by user name; each asks to rebind, declined.
    Game& phone = LoggedIn("device-B");
    phone.accounts.LoginPlayFab("secret-1", "", "ann@example.org");
    ASSERT_TRUE(Pump([&] { return !phone.dialogs.questions.empty(); }));
    // Declining keeps the player logged in to the e-mail account but leaves the device's own link
    // alone, which is why the next login has to ask again.
    phone.dialogs.cancel();
    EXPECT_EQ(phone.events, (std::vector<std::string>{"OnLogin:true", "OnPlayFabLogin:true"}));
    EXPECT_EQ(phone.accounts.GetPlayfabId(), owner.accounts.GetPlayfabId());
    phone.events.clear();
    phone.accounts.LoginPlayFab("secret-1", "ann_42", "");
    // The dialogs never forget a question, so the second one is recognised by the count. Waiting
    // for a non-empty list would end at once on the first question.
    ASSERT_TRUE(Pump([&] { return phone.dialogs.questions.size() == 2; }));
    phone.dialogs.cancel();
    EXPECT_EQ(phone.events, (std::vector<std::string>{"OnLogin:true", "OnPlayFabLogin:true"}));

    // Wrong password and unknown account end the flow with false.
    for (auto [user, email, password] :
         {std::tuple{"ann_42", "", "wrong-pass"}, std::tuple{"", "ann@example.org", "wrong-pass"},
          std::tuple{"nobody", "", "secret-1"}, std::tuple{"", "nobody@example.org", "secret-1"}}) {
        phone.events.clear();
        phone.accounts.LoginPlayFab(password, user, email);
        ASSERT_TRUE(Pump([&] { return !phone.events.empty(); })) << user << email;
        // A refused login raises this one event; OnLogin does not appear.
        EXPECT_EQ(phone.events, std::vector<std::string>{"OnPlayFabLogin:false"}) << user << email;
    }
    for (auto [user, email, password, code] :
         {std::tuple{"ann_42", "", "wrong-pass", PlayFabErrorCode::InvalidUsernameOrPassword},
          std::tuple{"", "ann@example.org", "wrong-pass", PlayFabErrorCode::InvalidEmailOrPassword},
          std::tuple{"nobody", "", "secret-1", PlayFabErrorCode::AccountNotFound}}) {
        // The account service reports these refusals only as false. Sending the command directly
        // shows the code behind them, which differs between a wrong password given with a user
        // name and one given with an e-mail address.
        auto login = std::make_shared<LoginWithPlayFab>();
        login->Username = user;
        login->Email = email;
        login->Password = password;
        EXPECT_EQ(Run(phone, login), code) << user << email;
    }

    // Confirming the rebind moves this device to the e-mail account.
    phone.events.clear();
    phone.accounts.LoginPlayFab("secret-1", "", "ann@example.org");
    ASSERT_TRUE(Pump([&] { return phone.dialogs.questions.size() == 3; }));
    phone.dialogs.confirm();
    // Two events are awaited, as in the earlier successful logins, because the list was emptied
    // before this one began.
    ASSERT_TRUE(Pump([&] { return phone.events.size() == 2; }));
    EXPECT_TRUE(log.Has("Service was successful linked to account"));
    EXPECT_EQ(phone.dialogs.events.back(), "OpenAccountInfoView");
    // A fresh client that knows nothing but the device id now reaches the owner's account, so the
    // new link is held by the server and not just by the running game.
    Game& phoneRestarted = LoggedIn("device-B");
    EXPECT_EQ(phoneRestarted.accounts.GetPlayfabId(), owner.accounts.GetPlayfabId());
}

// Takes first the user name and then the e-mail address of an existing account, each time with the
// other value free, so that one cause is tested at a time. The taken name gives the general error
// text, the taken address a text of its own. The expected strings are title, message and template
// joined with slashes by the fake dialogs.
TEST_F(LiveServer, DuplicateUserNameIsRefusedWithThePopup) {
    Game& ann = LoggedIn("device-A");
    ann.accounts.RegisterAccount("ann@example.org", "secret-1", "ann_42");
    ASSERT_TRUE(Pump([&] { return !ann.events.empty(); }));
    Game& bob = LoggedIn("device-B");
    bob.accounts.RegisterAccount("bob@example.org", "secret-2", "ann_42");
    ASSERT_TRUE(Pump([&] { return !bob.events.empty(); }));
    EXPECT_EQ(bob.events, std::vector<std::string>{"OnPlayFabRegister:false"});
    EXPECT_EQ(bob.dialogs.messages.back(),
              "title_popup_registration_error/txt_popup_register_error_unknown/Template");
    EXPECT_FALSE(bob.accounts.IsPlayFabLinked());
    bob.events.clear();
    bob.accounts.RegisterAccount("ann@example.org", "secret-2", "bob_42");
    ASSERT_TRUE(Pump([&] { return !bob.events.empty(); }));
    EXPECT_EQ(bob.dialogs.messages.back(),
              "title_popup_registration_error/playfab_accountcreation_emailaddressnotavailable/"
              "Template");
}

TEST_F(LiveServer, StorageObjectRoundTrip) {
    Game& game = LoggedIn("device-A");
    std::optional<AchievementStorageObject> read;
    auto get = [&] {  // GetStorage reports through its Result only
        // Emptied first, so a read that delivers nothing cannot pass by means of the previous
        // value. The end is seen from the idle queue, as Run would have no outcome to take from
        // this command.
        read.reset();
        game.queue.Request(
            std::make_shared<GetStorage>([&](AchievementStorageObject o) { read = std::move(o); }));
        EXPECT_TRUE(Pump([&] { return Idle(game); }));
    };
    get();
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, AchievementStorageObject{});
    AchievementStorageObject stored;
    // The fields get different values, so a mix-up or a lost field would show in the comparison.
    stored.Achievements = {{"FirstWin", 1}, {"Win10", 7}};
    stored.CurrentGameTurns = 12;
    stored.WinAllDifficultiesFlag = 5;
    stored.WinStreak = 3;
    EXPECT_EQ(Run(game, std::make_shared<SetStorage>(stored)), PlayFabErrorCode::Success);
    get();
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, stored);
}

// Separates two kinds of refusal. With no ticket, or with one the server never issued, the answer
// is NotAuthenticated; with a good ticket but another entity's id it is NotAuthorized. Run returns
// only on a final outcome, so these errors are also shown to end the command.
TEST_F(LiveServer, CallsWithoutAValidSessionAreRefusedForGood) {
    Game& game = NewGame("device-A");
    auto name = std::make_shared<UpdateName>();
    name->Name = "Nobody";
    EXPECT_EQ(Run(game, name), PlayFabErrorCode::NotAuthenticated);
    EXPECT_FALSE(game.queue.GetOnlineState());
    AuthenticationContext forged;
    forged.SessionTicket = "forged-ticket";
    forged.Entity = {"0123456789ABCDEF", "title_player_account"};
    game.api.SetAuthenticationContext(forged);
    EXPECT_EQ(Run(game, std::make_shared<SetStorage>(AchievementStorageObject{})),
              PlayFabErrorCode::NotAuthenticated);

    // Logged in, another player's entity is not ours to write.
    Game& other = LoggedIn("device-B");
    // The context is a copy of the real one in which only the entity id is changed, so the session
    // itself stays valid.
    AuthenticationContext context = other.api.GetAuthenticationContext();
    context.Entity.Id = "0123456789ABCDEF";
    other.api.SetAuthenticationContext(context);
    EXPECT_EQ(Run(other, std::make_shared<SetStorage>(AchievementStorageObject{})),
              PlayFabErrorCode::NotAuthorized);
}

TEST_F(LiveServer, QueueRetriesThroughServerFaultsAndMovesOn) {
    Game& game = LoggedIn("device-A");
    // Three failed calls mean three retries, and the fourth attempt succeeds. The pauses between
    // them run on the timers at a quarter second per frame, so they pass much faster than real
    // time.
    server->FailNextCalls(3);
    int retries = 0;
    auto name = std::make_shared<UpdateName>();
    name->Name = "Patient";
    EXPECT_EQ(Run(game, name, &retries), PlayFabErrorCode::Success);
    EXPECT_EQ(retries, 3);
    EXPECT_TRUE(log.Has("Retry command"));

    // A final failure is not retried; the next command runs.
    server->FailNextCalls(1, 400, "InvalidParams", 1000);
    retries = 0;
    auto refused = std::make_shared<UpdateName>();
    refused->Name = "Refused";
    EXPECT_EQ(Run(game, refused, &retries), PlayFabErrorCode::InvalidParams);
    EXPECT_EQ(retries, 0);
    auto after = std::make_shared<UpdateName>();
    after->Name = "After";
    EXPECT_EQ(Run(game, after), PlayFabErrorCode::Success);
}

// Mixes operations this server answers with NotImplemented and some that it does serve, to show
// that a refusal leaves the queue usable. The two third-party sign-ins are refused here because
// the server was started without its test identity provider.
TEST_F(LiveServer, OperationsNotProvidedYetFailCleanly) {
    Game& game = LoggedIn("device-A");
    EXPECT_EQ(Run(game, std::make_shared<GetFriendList>()), PlayFabErrorCode::Success);
    for (auto type : {ThirdPartyTypes::Google, ThirdPartyTypes::Facebook}) {
        auto signIn = std::make_shared<LoginWithThirdParty>();
        signIn->Type = type;
        signIn->AccessToken = "token";
        EXPECT_EQ(Run(game, signIn), PlayFabErrorCode::NotImplemented);
    }
    auto ticket = std::make_shared<AddTicket>();
    ticket->EntityId = game.accounts.GetData()->GetEntityID();
    ticket->EntityType = game.accounts.GetData()->GetEntityType();
    EXPECT_EQ(Run(game, ticket), PlayFabErrorCode::Success);
    auto timing = std::make_shared<CloudScript>();
    timing->MethodName = "SetInAppTimeStatistic";
    EXPECT_EQ(Run(game, timing), PlayFabErrorCode::NotImplemented);
    auto echo = std::make_shared<CloudScript>();
    echo->MethodName = "Echo";
    echo->MethodParameter = {{"result", true}, {"count", 7}};
    bool flag = false;
    int count = 0;
    // Sent through the queue directly, because Run would replace this callback. Echo returns its
    // parameter as the function result, which lets both a boolean and a number be read back.
    echo->UserSuccess = [&](const PlayFabCommand::Result& r) {
        flag = CastHelper::GetResult(r, "result");
        count = CastHelper::GetInt(r, "count");
    };
    game.queue.Request(echo);
    ASSERT_TRUE(Pump([&] { return Idle(game); }));
    EXPECT_TRUE(flag);
    EXPECT_EQ(count, 7);
}

TEST_F(LiveServer, UnlinkDeviceStartsAFreshAccount) {
    Game& game = LoggedIn("device-A");
    const auto before = game.accounts.GetPlayfabId();
    game.accounts.UnlinkDevice();
    // Unlinking goes on to a new device login, so two events are due, the login first. The old
    // account keeps its id, and the device is now bound to the new one.
    ASSERT_TRUE(Pump([&] { return game.events.size() == 2; }));
    EXPECT_EQ(game.events, (std::vector<std::string>{"OnLogin:true", "OnUnlinkDevice:true"}));
    EXPECT_NE(game.accounts.GetPlayfabId(), before);
    EXPECT_TRUE(game.accounts.IsDeviceBound(*game.accounts.GetData()));
}

}  // namespace
}  // namespace backend::testing
