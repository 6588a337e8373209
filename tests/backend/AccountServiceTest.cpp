/*
 * Runs AccountService against a scripted transport, a fixed device and recording dialogs. A test
 * calls a service method, answers the request that is out with transport.Ok, Fail or NoAnswer, and
 * then compares events, log lines, dialog calls and the next request. The Accounts fixture writes
 * the service's events into one list, so the order between different events is checked too.
 * Answers take effect inside the call that gives them, while retries and locally failed requests
 * need timers.Update first. Tests that need a session begin with DeviceLogIn, which leaves that
 * list empty.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeTitleService.h"
#include "backend/AccountService.h"
#include "backend/PlayFabExceptions.h"

namespace backend::testing {
namespace {

using nlohmann::json;

// The device id decides how an e-mail or name login goes on: "dev-1" equals the fixture's device
// and raises no question, while "other-device" brings up the rebind dialog. A non-empty username
// makes the account count as PlayFab-linked.
json Account(const std::string& id, const std::string& deviceId, const std::string& username = "") {
    json account = {{"PlayFabId", id}, {"Username", username}};
    // An empty id leaves the whole section out, instead of sending a section with an empty id in
    // it.
    if (!deviceId.empty())
        account["AndroidDeviceInfo"] = {{"AndroidDeviceId", deviceId}};
    return account;
}

// Derives the reply's values from one id: "P1" gives the ticket "ticket-P1", the entity "E-P1" and
// the display name "Name-P1". Tests can therefore tell from a value which reply and which field it
// came from.
json LoginReply(const std::string& id, json account, bool withProfile = true) {
    // Passing nullptr as the account gives a JSON null here, so the AccountInfo key is present but
    // holds no account. Together with withProfile set to false this sends the login to its account
    // request.
    json info = {{"AccountInfo", std::move(account)}};
    if (withProfile)
        info["PlayerProfile"] = {{"PlayerId", id}, {"DisplayName", "Name-" + id}};
    return {{"PlayFabId", id},
            {"SessionTicket", "ticket-" + id},
            {"EntityToken", {{"Entity", {{"Id", "E-" + id}, {"Type", "title_player_account"}}}}},
            {"InfoResultPayload", std::move(info)}};
}

// Member order matters: accounts is constructed from device and dialogs, so both must be declared
// before it, and service comes from the base, which is ready earlier still. The handlers write to
// events through this; subs is declared last and so is destroyed before events and accounts.
struct Accounts : QueueFixture {
    FixedDeviceId device{{"dev-1", "Desk", "Linux"}};
    FakeDialogs dialogs;
    AccountService accounts{service, device, dialogs};
    std::vector<std::string> events;
    std::vector<engine::Subscription> subs;

    Accounts() {
        // Builds a handler for an event that carries a bool: record("OnLogin") called with true
        // adds "OnLogin:true". The inner lambda keeps just the pointer to the name, which works
        // because the names passed in are string literals.
        auto record = [this](const char* name) {
            return [this, name](bool ok) {
                events.push_back(std::string(name) + (ok ? ":true" : ":false"));
            };
        };
        subs.push_back(accounts.OnLogin.Subscribe(record("OnLogin")));
        subs.push_back(accounts.OnPlayFabLogin.Subscribe(record("OnPlayFabLogin")));
        subs.push_back(accounts.OnPlayFabRegister.Subscribe(record("OnPlayFabRegister")));
        subs.push_back(accounts.OnPlayFabReset.Subscribe(record("OnPlayFabReset")));
        subs.push_back(accounts.OnUnlinkDevice.Subscribe(record("OnUnlinkDevice")));
        // This event has no argument, so its bare name is recorded. It stays distinct from
        // "OnPlayFabRegister:false", which a refusal by the backend produces.
        subs.push_back(accounts.OnPlayFabRegisterFail.Subscribe(
            [this] { events.push_back("OnPlayFabRegisterFail"); }));
        // The name events add their payload to the entry, so one comparison checks both that the
        // event fired and what it carried.
        subs.push_back(accounts.OnNameChanged.Subscribe(
            [this](const std::string& n) { events.push_back("OnNameChanged:" + n); }));
        subs.push_back(accounts.OnNameFailed.Subscribe(
            [this](const PlayFabError& e) { events.push_back("OnNameFailed:" + e.ErrorName); }));
    }

    // Leaves the service logged in as P1 on dev-1 with no user name. It needs an idle, logged-out
    // service, because Login throws while a request is active or a login exists.
    void DeviceLogIn() {
        accounts.Login();
        transport.Ok(LoginReply("P1", Account("P1", "dev-1")));
        // Drops the "OnLogin:true" of this setup, so tests can compare the list with just the
        // events of their own calls.
        events.clear();
    }
};

TEST_F(Accounts, DeviceLoginWithProfile) {
    accounts.Login();
    EXPECT_TRUE(accounts.HasActiveRequest());
    // The same call is refused for two different reasons in this test: here because the first
    // login is still unanswered, and at the end because that login succeeded.
    EXPECT_THROW(accounts.Login(), ActiveRequestException);
    EXPECT_EQ(transport.Next().Body()["AndroidDeviceId"], "dev-1");
    transport.Ok(LoginReply("P1", Account("P1", "dev-1", "")));
    EXPECT_EQ(events, std::vector<std::string>{"OnLogin:true"});
    EXPECT_TRUE(accounts.IsLoggedIn());
    EXPECT_FALSE(accounts.HasActiveRequest());
    EXPECT_EQ(accounts.GetDisplayName(), "Name-P1");
    // The key is built from the entity in the reply, not from the PlayFabId: "E-P1" rather than
    // "P1".
    EXPECT_EQ(accounts.GetData()->GenerateKey().Id, "E-P1");
    // The account came with an empty user name, so it does not count as linked, which agrees with
    // the "PlayFab( False )" log line below.
    EXPECT_FALSE(accounts.AnyLinked());
    for (const char* line :
         {"Start Login request", "Successfully loggedin into PlayFab", "PlayFabID: P1",
          "Account State: PlayFab( False ), Google( False ), Facebook( False )"}) {
        EXPECT_TRUE(log.Has(engine::LogLevel::Info, line)) << line;
    }
    // Written as try and catch because the message is checked as well as the type, which
    // EXPECT_THROW cannot do.
    try {
        accounts.Login();
        FAIL() << "second login accepted";
    } catch (const AlreadyLoggedinException& ex) {
        EXPECT_STREQ(ex.what(), "Cant login while active login exist");
    }
}

// A login reply without account and profile is not reported yet. The service first asks for the
// account of P1, and OnLogin fires after that second answer.
TEST_F(Accounts, DeviceLoginWithoutProfileAsksForTheAccount) {
    accounts.Login();
    transport.Ok(LoginReply("P1", nullptr, false));
    EXPECT_TRUE(log.Has("Request default profile structure"));
    EXPECT_EQ(transport.NextPath(), "/Client/GetAccountInfo");
    EXPECT_EQ(transport.Next().Body()["PlayFabId"], "P1");
    EXPECT_TRUE(events.empty());
    transport.Ok({{"AccountInfo", Account("P1", "dev-1", "player")}});
    EXPECT_EQ(events, std::vector<std::string>{"OnLogin:true"});
    // The display name comes from the profile, which neither reply contained, so it stays empty
    // although the account has the user name "player".
    EXPECT_EQ(accounts.GetDisplayName(), "");
    EXPECT_TRUE(accounts.IsPlayFabLinked());
}

// Covers three endings: no answer is retried without an event, a ban ends the login with false,
// and a failed account request throws away a login that had itself succeeded.
TEST_F(Accounts, DeviceLoginFailures) {
    accounts.Login();
    transport.NoAnswer();
    EXPECT_TRUE(log.Has("Failed to login -> retry"));
    EXPECT_TRUE(events.empty());
    // The first retry pause is 2 seconds. Without this step no request would be out for the next
    // Fail to answer.
    timers.Update(2);
    transport.Fail(1002, "AccountBanned", 403);
    EXPECT_TRUE(log.Has("Failed to login -> END"));
    EXPECT_EQ(events, std::vector<std::string>{"OnLogin:false"});
    EXPECT_FALSE(accounts.HasActiveRequest());

    // The profile fallback failing discards the login.
    events.clear();
    // This call is accepted because the final failure above released the service, which is neither
    // busy nor logged in.
    accounts.Login();
    transport.Ok(LoginReply("P1", nullptr, false));
    transport.Fail(1001, "AccountNotFound");
    EXPECT_TRUE(log.Has(engine::LogLevel::Error,
                        "Failed to get profile -> invalid account login -> discard"));
    EXPECT_EQ(events, std::vector<std::string>{"OnLogin:false"});
    EXPECT_FALSE(accounts.IsLoggedIn());
    EXPECT_FALSE(accounts.HasActiveRequest());
}

// Calls the active request's success handler directly with a null result, which bypasses the
// transport. The service has to report false and release itself; if it stayed busy, the last Login
// would throw ActiveRequestException.
TEST_F(Accounts, LoginSuccessWithoutAResultFreesTheService) {
    accounts.Login();
    accounts.ActiveRequest->OnSuccess(nullptr);
    EXPECT_TRUE(log.Has(engine::LogLevel::Error, "Null result from login"));
    EXPECT_EQ(events, std::vector<std::string>{"OnLogin:false"});
    EXPECT_FALSE(accounts.HasActiveRequest());
    EXPECT_NO_THROW(accounts.Login());
}

// An existing device login blocks a second Login but not LoginPlayFab, which replaces P1 by P2.
// The new account names dev-1, the device in use, so there is nothing to rebind and the flow ends
// with this one answer.
TEST_F(Accounts, EmailLoginOnItsOwnDeviceNeedsNoQuestion) {
    DeviceLogIn();
    EXPECT_THROW(accounts.Login(), AlreadyLoggedinException);
    // The arguments are password, user name and e-mail. An e-mail with an empty user name selects
    // the e-mail endpoint; a user name with an empty e-mail selects LoginWithPlayFab, as the next
    // test shows.
    accounts.LoginPlayFab("secret", "", "me@example.org");
    EXPECT_EQ(accounts.GetPartyState(), AccountService::ThirdPartyStates::PlayFab);
    EXPECT_EQ(transport.NextPath(), "/Client/LoginWithEmailAddress");
    transport.Ok(LoginReply("P2", Account("P2", "dev-1", "me")));
    // A PlayFab login raises the general event first and its own event second.
    EXPECT_EQ(events, (std::vector<std::string>{"OnLogin:true", "OnPlayFabLogin:true"}));
    EXPECT_EQ(dialogs.events, std::vector<std::string>{"OpenAccountInfoView"});
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_EQ(accounts.GetPlayfabId(), "P2");
    EXPECT_FALSE(accounts.HasActiveRequest());
}

TEST_F(Accounts, EmailLoginFromAnotherDeviceAsksToRebind) {
    DeviceLogIn();
    accounts.LoginPlayFab("secret", "me", "");
    EXPECT_EQ(transport.NextPath(), "/Client/LoginWithPlayFab");
    transport.Ok(LoginReply("P2", Account("P2", "other-device", "me")));
    EXPECT_EQ(dialogs.questions, std::vector<std::string>{"title_popup_rebind/Template2"});
    EXPECT_TRUE(accounts.HasActiveRequest()) << "the question is part of the flow";
    // Confirming is what sends the link request. It carries ForceLink.
    dialogs.confirm();
    EXPECT_EQ(transport.NextPath(), "/Client/LinkAndroidDeviceID");
    EXPECT_EQ(transport.Next().Body()["ForceLink"], true);
    // The login has already succeeded at this point, so a refused link is just logged: both events
    // still say true and the account view opens.
    transport.Fail(1011, "AccountAlreadyLinked");
    EXPECT_TRUE(log.Has("Failed to bind device to account"));
    EXPECT_EQ(events, (std::vector<std::string>{"OnLogin:true", "OnPlayFabLogin:true"}));
    EXPECT_EQ(dialogs.events, std::vector<std::string>{"OpenAccountInfoView"});

    // Declining keeps the e-mail login and sends nothing.
    events.clear();
    accounts.LoginPlayFab("secret", "me", "");
    transport.Ok(LoginReply("P2", Account("P2", "other-device", "me")));
    dialogs.cancel();
    EXPECT_TRUE(transport.calls.empty());
    EXPECT_EQ(events, (std::vector<std::string>{"OnLogin:true", "OnPlayFabLogin:true"}));
    EXPECT_FALSE(accounts.HasActiveRequest());
}

// An empty name together with an empty e-mail, or an empty password, is refused by a dialog before
// anything is sent. Such a refusal raises no event and leaves the service free, which is why the
// login with "wrong" is accepted right after the two refusals.
TEST_F(Accounts, EmailLoginRefusalsAndFailures) {
    accounts.LoginPlayFab("secret", "", "");
    accounts.LoginPlayFab("", "me", "");
    EXPECT_EQ(dialogs.messages,
              (std::vector<std::string>{
                  "title_popup_registration_error/txt_pop_acc_usernamelength/Template",
                  "title_popup_registration_error/txt_pop_acc_passlength/Template"}));
    EXPECT_TRUE(transport.calls.empty());

    accounts.LoginPlayFab("wrong", "me", "");
    // The busy check covers PlayFab logins too, and the refused call leaves the first request in
    // place for the Fail below to answer.
    EXPECT_THROW(accounts.LoginPlayFab("x", "y", ""), ActiveRequestException);
    transport.Fail(1003, "InvalidUsernameOrPassword", 401);
    EXPECT_TRUE(log.Has("PlayFab login failed -> wrong login credentials ?"));
    EXPECT_EQ(events, std::vector<std::string>{"OnPlayFabLogin:false"});

    // A name that filters to nothing sends nothing and still ends the flow.
    events.clear();
    accounts.LoginPlayFab("secret", "日本", "");
    // The failure is delivered on a later timer update, not inside LoginPlayFab. An update of zero
    // seconds is enough to bring it out.
    timers.Update(0);
    EXPECT_EQ(events, std::vector<std::string>{"OnPlayFabLogin:false"});
    EXPECT_FALSE(accounts.HasActiveRequest());
}

// Tries both sides of each limit. Passwords of 6 to 100 characters pass, so 5 and 101 are refused;
// user names of 4 to 20 pass, so 3 and 21 are refused.
TEST_F(Accounts, RegistrationLengthRules) {
    DeviceLogIn();
    struct Case {
        std::string password, username;
        const char* refusal;  // null when accepted
    };
    const Case cases[] = {
        {std::string(5, 'p'), "user", "txt_pop_acc_passlength"},
        {std::string(6, 'p'), "user", nullptr},
        {std::string(100, 'p'), std::string(20, 'u'), nullptr},
        {std::string(101, 'p'), "user", "txt_pop_acc_passlength"},
        {"secret", "usr", "txt_pop_acc_usernamelength"},
        {"secret", std::string(21, 'u'), "txt_pop_acc_usernamelength"},
        {"secret", "Jürg", nullptr},  // four characters as typed, five bytes
    };
    for (const auto& c : cases) {
        dialogs.messages.clear();
        events.clear();
        accounts.RegisterAccount("me@example.org", c.password, c.username);
        // A refusal shows the dialog, raises OnPlayFabRegisterFail and sends nothing. An accepted
        // case must be answered before the loop goes on, or its request would still be in
        // transport.calls when a later case expects that list to be empty.
        if (c.refusal) {
            EXPECT_EQ(dialogs.messages,
                      std::vector<std::string>{"title_popup_registration_error/" +
                                               std::string(c.refusal) + "/Template"});
            EXPECT_EQ(events, std::vector<std::string>{"OnPlayFabRegisterFail"});
            EXPECT_TRUE(transport.calls.empty());
        } else {
            ASSERT_EQ(transport.NextPath(), "/Client/AddUsernamePassword") << c.username;
            transport.Ok({{"Username", c.username}});
            EXPECT_EQ(events, std::vector<std::string>{"OnPlayFabRegister:true"});
        }
    }
    // Password and name are valid here, so the missing e-mail alone causes the refusal, which uses
    // the general text instead of a length text.
    accounts.RegisterAccount("", "secret", "user");
    EXPECT_EQ(dialogs.messages.back(),
              "title_popup_registration_error/txt_popup_register_error_unknown/Template");
}

TEST_F(Accounts, RegistrationStoresTheNameOrShowsTheServiceReason) {
    // Registering adds a user name to an existing login, so it needs one. Without a login the call
    // both raises the fail event and throws.
    EXPECT_THROW(accounts.RegisterAccount("me@example.org", "secret", "user"),
                 NotLoggedinException);
    EXPECT_EQ(events, std::vector<std::string>{"OnPlayFabRegisterFail"});
    DeviceLogIn();
    accounts.RegisterAccount("me@example.org", "secret", "user");
    const json body = transport.Next().Body();
    EXPECT_EQ(body["Email"], "me@example.org");
    EXPECT_EQ(body["Password"], "secret");
    transport.Ok({{"Username", "user"}});
    EXPECT_TRUE(accounts.IsPlayFabLinked());
    // The reply contains just the user name, so the stored e-mail must come from the request.
    EXPECT_EQ(accounts.GetData()->Account.PrivateInfo->Email, "me@example.org");
    EXPECT_TRUE(log.Has("Registration completed: user"));

    struct Case {
        int code;
        const char* name;
        const char* key;
    };
    // The first three errors have a text of their own, keyed by the lower-case error name:
    // InvalidUsername gives playfab_accountcreation_invalidusername. The last two fall back to the
    // general text.
    const Case cases[] = {
        {1005, "InvalidEmailAddress", "playfab_accountcreation_invalidemailaddress"},
        {1006, "EmailAddressNotAvailable", "playfab_accountcreation_emailaddressnotavailable"},
        {1007, "InvalidUsername", "playfab_accountcreation_invalidusername"},
        {1009, "UsernameNotAvailable", "txt_popup_register_error_unknown"},
        {1011, "AccountAlreadyLinked", "txt_popup_register_error_unknown"},
    };
    for (const auto& c : cases) {
        events.clear();
        accounts.RegisterAccount("me@example.org", "secret", "user");
        transport.Fail(c.code, c.name);
        // Here the request did go out and the backend refused it, so the event is
        // OnPlayFabRegister with false, unlike the OnPlayFabRegisterFail of a local refusal.
        EXPECT_EQ(events, std::vector<std::string>{"OnPlayFabRegister:false"});
        EXPECT_EQ(dialogs.messages.back(),
                  std::string("title_popup_registration_error/") + c.key + "/Template");
    }
    EXPECT_TRUE(log.Has(engine::LogLevel::Error, "you already have an account"));
}

// A reset works without a login. An empty address throws before anything is sent and raises no
// event, so the list at the end holds the two answered requests alone.
TEST_F(Accounts, PasswordReset) {
    try {
        accounts.ResetPlayFab("");
        FAIL();
    } catch (const ArgumentException& ex) {
        EXPECT_EQ(ex.ParamName(), "Email");
        EXPECT_NE(std::string(ex.what()).find("User is null or empty"), std::string::npos);
    }
    accounts.ResetPlayFab("me@example.org");
    EXPECT_EQ(transport.Next().Body()["TitleId"], "T1TLE");
    transport.Ok();
    EXPECT_TRUE(log.Has("Reset PlayFab success -> email send"));
    accounts.ResetPlayFab("nobody@example.org");
    transport.Fail(1001, "AccountNotFound");
    EXPECT_TRUE(log.Has("Failed to reset PlayFab -> not found?!"));
    EXPECT_EQ(events, (std::vector<std::string>{"OnPlayFabReset:true", "OnPlayFabReset:false"}));
}

// Unlinking is a chain of two requests: the unlink itself, then a new device login. Once the
// unlink went through, OnUnlinkDevice reports true even if that login fails, and it comes after
// the login's own OnLogin:false. Without a login the call just logs.
TEST_F(Accounts, UnlinkDeviceEndsTrueOnceTheUnlinkSucceeded) {
    accounts.UnlinkDevice();
    EXPECT_TRUE(log.Has("Cant unlink when not linked to account"));
    DeviceLogIn();
    accounts.UnlinkDevice();
    EXPECT_EQ(transport.NextPath(), "/Client/UnlinkAndroidDeviceID");
    transport.Ok();
    EXPECT_TRUE(log.Has("Successfully unlinked device from account -> new account"));
    EXPECT_EQ(transport.NextPath(), "/Client/LoginWithAndroidDeviceID");
    transport.Fail(1002, "AccountBanned", 403);
    EXPECT_TRUE(
        log.Has(engine::LogLevel::Error, "Failed to relog with new account -> restart require"));
    EXPECT_EQ(events, (std::vector<std::string>{"OnLogin:false", "OnUnlinkDevice:true"}));

    // The listener was one-shot.
    events.clear();
    // Clears the stored login by hand so that the Login below starts afresh.
    accounts.ActiveLogin.reset();
    accounts.Login();
    transport.Ok(LoginReply("P3", Account("P3", "dev-1")));
    // A leftover unlink listener would add a second OnUnlinkDevice entry here.
    EXPECT_EQ(events, std::vector<std::string>{"OnLogin:true"});
}

TEST_F(Accounts, DisplayName) {
    EXPECT_THROW(accounts.UpdateDisplayName("Ann"), NotLoggedinException);
    DeviceLogIn();
    EXPECT_THROW(accounts.UpdateDisplayName(""), ArgumentException);
    std::vector<std::string> reported;
    // The reporter receives the PlayFabId and the new name, joined here as "P1=Jürgen_42!". It
    // writes to a local list by reference, so it may be called just while this test body runs.
    accounts.SetNameReporter([&](const std::string& id, const std::string& name) {
        reported.push_back(id + "=" + name);
    });
    accounts.UpdateDisplayName("Jürgen_42!");
    // Unlike Login, which throws when busy, this call returns quietly, and the single entry in
    // transport.calls shows that no second request was made.
    accounts.UpdateDisplayName("Ignored");  // busy: nothing happens
    EXPECT_EQ(transport.calls.size(), 1u);
    transport.Ok({{"DisplayName", "Jürgen_42!"}});
    EXPECT_EQ(events, std::vector<std::string>{"OnNameChanged:Jürgen_42!"});
    EXPECT_EQ(reported, std::vector<std::string>{"P1=Jürgen_42!"});
    EXPECT_EQ(accounts.GetDisplayName(), "Jürgen_42!");
    accounts.UpdateDisplayName("Taken");
    transport.Fail(1000, "InvalidParams");
    EXPECT_EQ(events.back(), "OnNameFailed:InvalidParams");
}

// Letters outside the kept set are removed, not replaced: "José Ørsted" loses é and Ø but keeps
// its space, giving "Jos rsted". Tab and newline go as well, and so do bytes that are not valid
// UTF-8, such as a lone 0xff or a 0xc3 with no byte after it.
TEST(AccountFilter, KeepsAsciiAndGermanLettersOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"Jürgen_42!", "Jürgen_42!"},
        {"ÄÖÜäöüß ~", "ÄÖÜäöüß ~"},
        {"José Ørsted", "Jos rsted"},
        {"日本abc", "abc"},
        {"tab\there\n", "tabhere"},
        {"bad\xff\xc3", "bad"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(AccountService::FilterInput(in), out) << in;
}

}  // namespace
}  // namespace backend::testing
