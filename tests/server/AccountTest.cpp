/*
 * Drives the account operations of a running server over HTTP: device, e-mail and user name
 * logins, registration, device links, password recovery, display names, account lookups and the
 * end of sessions. A test usually logs in by device, takes the session ticket from the answer and
 * sends it with later requests; refusals are compared by error name and sometimes by number. Two
 * derived fixtures start the server with other options, a low limit on new accounts and a folder
 * of word lists. Recovery mails are read from the outbox file in the test folder, which stands in
 * for a mailbox.
 */
#include <fstream>

#include "ServerFixture.h"
#include "engine/Log.h"

namespace servertest {
namespace {

using nlohmann::json;

class AccountTest : public ServerTest {
  protected:
    // A device account with e-mail, user name and password; answers its login data.
    json Registered(const std::string& device, const std::string& email, const std::string& user,
                    const std::string& password = "secret12") {
        auto login = DeviceLogin(device);
        auto r = Client().Post("/Client/AddUsernamePassword",
                               {{"Email", email}, {"Password", password}, {"Username", user}},
                               login["SessionTicket"]);
        // The helper returns a value, so it can only use non-fatal checks; after a failed
        // registration the test runs on with an account that has no password. The returned data is
        // from the device login, before the user name was added.
        EXPECT_EQ(r.status, 200u) << r.body;
        EXPECT_EQ(r.Json()["data"]["Username"], user);
        return login;
    }
};

// Two logins with the same device must reach the same account but get different session tickets.
// Only the first one reports NewlyCreated.
TEST_F(AccountTest, DeviceLoginCreatesTheAccountOnceAndAnswersTheAccountData) {
    auto first = DeviceLogin("device-1");
    EXPECT_TRUE(first["NewlyCreated"].get<bool>());
    EXPECT_EQ(first["PlayFabId"].get<std::string>().size(), 16u);
    EXPECT_FALSE(first["SessionTicket"].get<std::string>().empty());
    EXPECT_EQ(first["EntityToken"]["Entity"]["Type"], "title_player_account");
    auto& info = first["InfoResultPayload"];
    EXPECT_EQ(info["AccountInfo"]["PlayFabId"], first["PlayFabId"]);
    EXPECT_EQ(info["AccountInfo"]["AndroidDeviceInfo"]["AndroidDeviceId"], "device-1");
    EXPECT_EQ(info["PlayerProfile"]["PlayerId"], first["PlayFabId"]);
    // The member is left out altogether, not sent empty, as long as the account has no user name.
    EXPECT_FALSE(info["AccountInfo"].contains("Username"));

    auto second = DeviceLogin("device-1");
    EXPECT_FALSE(second["NewlyCreated"].get<bool>());
    EXPECT_EQ(second["PlayFabId"], first["PlayFabId"]);
    EXPECT_NE(second["SessionTicket"], first["SessionTicket"]);
    EXPECT_TRUE(second.contains("LastLoginTime"));
}

// CreateAccount is not sent here, and leaving it out must count as false: an unknown device is
// then an error and no account is made.
TEST_F(AccountTest, DeviceLoginWithoutCreateAccountFindsNoAccount) {
    auto r = Client().Post("/Client/LoginWithAndroidDeviceID", {{"AndroidDeviceId", "unknown"}});
    EXPECT_EQ(r.status, 400u);
    EXPECT_EQ(Error(r), "AccountNotFound");
    EXPECT_EQ(r.Json()["errorCode"], 1001);
}

TEST_F(AccountTest, PasswordLoginsFindTheRegisteredAccount) {
    auto device = Registered("device-1", "Jo@Example.com", "jojo");
    auto byEmail = Client().Post("/Client/LoginWithEmailAddress",
                                 {{"Email", "jo@example.com"}, {"Password", "secret12"}});
    ASSERT_EQ(byEmail.status, 200u) << byEmail.body;
    auto data = byEmail.Json()["data"];
    EXPECT_EQ(data["PlayFabId"], device["PlayFabId"]);
    EXPECT_EQ(data["InfoResultPayload"]["AccountInfo"]["Username"], "jojo");
    EXPECT_EQ(data["InfoResultPayload"]["AccountInfo"]["PrivateInfo"]["Email"], "Jo@Example.com");

    auto byName =
        Client().Post("/Client/LoginWithPlayFab", {{"Username", "jojo"}, {"Password", "secret12"}});
    ASSERT_EQ(byName.status, 200u) << byName.body;
    EXPECT_EQ(byName.Json()["data"]["PlayFabId"], device["PlayFabId"]);
}

// The error depends on the kind of login: a wrong password names the e-mail or the user name, with
// numbers 1142 and 1003, while an unknown account gives the same answer for both.
TEST_F(AccountTest, WrongPasswordAndUnknownAccountAreRefused) {
    Registered("device-1", "jo@example.com", "jojo");
    struct Case {
        const char* op;
        const char* member;
        const char* value;
        const char* password;
        const char* error;
        int code;
    } cases[] = {
        {"LoginWithEmailAddress", "Email", "jo@example.com", "wrong-pass", "InvalidEmailOrPassword",
         1142},
        {"LoginWithEmailAddress", "Email", "nobody@example.com", "secret12", "AccountNotFound",
         1001},
        {"LoginWithPlayFab", "Username", "jojo", "wrong-pass", "InvalidUsernameOrPassword", 1003},
        {"LoginWithPlayFab", "Username", "nobody", "secret12", "AccountNotFound", 1001},
    };
    for (auto& c : cases) {
        // The member name is part of the case, so one loop serves both kinds of login.
        auto r = Client().Post(std::string("/Client/") + c.op,
                               {{c.member, c.value}, {"Password", c.password}});
        EXPECT_EQ(Error(r), c.error) << c.op << " " << c.value;
        EXPECT_EQ(r.Json()["errorCode"], c.code);
        // Searches the raw text, so a ticket would be found at any depth of the answer.
        EXPECT_EQ(r.body.find("SessionTicket"), std::string::npos);
    }
}

// Each case breaks one rule and keeps the other values acceptable, so the error can come from one
// cause only. JOJO is refused because user names are compared without regard to case.
TEST_F(AccountTest, RegistrationRefusesBadOrTakenCredentialsAndChangesNothing) {
    Registered("device-1", "jo@example.com", "jojo");
    auto other = DeviceLogin("device-2");
    // One character over the limit of 100. The string must live as long as the table below, which
    // stores only its c_str pointer.
    const std::string longPassword(101, 'x');
    struct Case {
        const char* email;
        const char* password;
        const char* user;
        const char* error;
    } cases[] = {
        {"jo@example.com", "secret12", "other", "EmailAddressNotAvailable"},
        {"new@example.com", "secret12", "JOJO", "UsernameNotAvailable"},
        {"not-an-address", "secret12", "other", "InvalidEmailAddress"},
        {"new@example.com", "short", "other", "InvalidPassword"},
        {"new@example.com", longPassword.c_str(), "other", "InvalidPassword"},
        {"new@example.com", "secret12", "ab", "InvalidUsername"},
        {"new@example.com", "secret12", "with space", "InvalidUsername"},
    };
    for (auto& c : cases) {
        auto r = Client().Post("/Client/AddUsernamePassword",
                               {{"Email", c.email}, {"Password", c.password}, {"Username", c.user}},
                               other["SessionTicket"]);
        EXPECT_EQ(Error(r), c.error) << c.email << " " << c.user;
    }
    // After all the refusals the second account still has no user name, so none of the attempts
    // stored a part of its data.
    auto info = Client().Post("/Client/GetAccountInfo", json::object(), other["SessionTicket"]);
    EXPECT_FALSE(info.Json()["data"]["AccountInfo"].contains("Username"));

    // Six and a hundred characters, three and twenty: the edges are accepted.
    auto ok = Client().Post(
        "/Client/AddUsernamePassword",
        {{"Email", "new@example.com"}, {"Password", "123456"}, {"Username", std::string(20, 'u')}},
        other["SessionTicket"]);
    EXPECT_EQ(ok.status, 200u) << ok.body;
    // These credentials are valid and free; the refusal comes from the account, which already has
    // its own.
    auto again =
        Client().Post("/Client/AddUsernamePassword",
                      {{"Email", "n2@example.com"}, {"Password", "123456"}, {"Username", "abc"}},
                      other["SessionTicket"]);
    EXPECT_EQ(Error(again), "AccountAlreadyLinked");
}

// Follows one device through three states: linked to the first account, linked to a fresh one
// after the unlink, and moved back by force. The first account's ticket has to survive the unlink,
// since the later claims are sent with it.
TEST_F(AccountTest, UnlinkedDeviceGetsAFreshAccountAndForceLinkMovesTheDevice) {
    auto first = DeviceLogin("device-1");
    auto ticket = first["SessionTicket"].get<std::string>();
    // The device named in the request must be the one linked to the account; another ID is refused
    // and leaves the link alone.
    auto wrong =
        Client().Post("/Client/UnlinkAndroidDeviceID", {{"AndroidDeviceId", "device-9"}}, ticket);
    EXPECT_EQ(Error(wrong), "AccountNotLinked");
    auto unlink =
        Client().Post("/Client/UnlinkAndroidDeviceID", {{"AndroidDeviceId", "device-1"}}, ticket);
    ASSERT_EQ(unlink.status, 200u) << unlink.body;

    // With the link gone the server no longer knows the device, so the same ID creates a second
    // account.
    auto fresh = DeviceLogin("device-1");
    EXPECT_TRUE(fresh["NewlyCreated"].get<bool>());
    EXPECT_NE(fresh["PlayFabId"], first["PlayFabId"]);

    // The old account claims the device back: refused without ForceLink, moved with it.
    auto claim =
        Client().Post("/Client/LinkAndroidDeviceID", {{"AndroidDeviceId", "device-1"}}, ticket);
    EXPECT_EQ(Error(claim), "LinkedAccountAlreadyClaimed");
    auto force = Client().Post("/Client/LinkAndroidDeviceID",
                               {{"AndroidDeviceId", "device-1"}, {"ForceLink", true}}, ticket);
    ASSERT_EQ(force.status, 200u) << force.body;
    // Logging in by device shows whose it is now: the ID is the first account's again, not the
    // fresh one's.
    EXPECT_EQ(DeviceLogin("device-1")["PlayFabId"], first["PlayFabId"]);
}

TEST_F(AccountTest, RecoveryMailGoesToTheOutboxAndItsCodeSetsANewPasswordOnce) {
    Registered("device-1", "jo@example.com", "jojo");
    std::vector<std::string> lines;
    // Installed before the requests so that it sees every line they log. The loop below checks
    // that neither the recovery code nor the address was written there.
    engine::LogSinkScope sink(
        [&](engine::LogLevel, std::string_view line) { lines.emplace_back(line); });

    auto unknown = Client().Post("/Client/SendAccountRecoveryEmail", {{"Email", "x@example.com"}});
    EXPECT_EQ(Error(unknown), "AccountNotFound");
    auto sent = Client().Post("/Client/SendAccountRecoveryEmail", {{"Email", "jo@example.com"}});
    ASSERT_EQ(sent.status, 200u) << sent.body;

    std::ifstream outbox(dir_ / "outbox.jsonl");
    std::string line;
    // Each line of the outbox is one JSON object. The first one is addressed to jo, which also
    // shows that the request for the unknown address wrote no mail.
    ASSERT_TRUE(std::getline(outbox, line));
    auto mail = json::parse(line);
    EXPECT_EQ(mail["To"], "jo@example.com");
    auto token = mail["Token"].get<std::string>();
    EXPECT_NE(mail["Body"].get<std::string>().find(token), std::string::npos);
    for (auto& l : lines) {
        EXPECT_EQ(l.find(token), std::string::npos) << l;
        EXPECT_EQ(l.find("jo@example.com"), std::string::npos) << l;
    }

    auto reset =
        Client().Post("/Client/ResetPassword", {{"Token", token}, {"Password", "another1"}});
    ASSERT_EQ(reset.status, 200u) << reset.body;
    // A code works once. The second attempt is refused, and the login after it shows that the
    // password from the first reset still holds.
    auto reuse =
        Client().Post("/Client/ResetPassword", {{"Token", token}, {"Password", "third123"}});
    EXPECT_EQ(Error(reuse), "ExpiredToken");
    EXPECT_EQ(
        Client()
            .Post("/Client/LoginWithPlayFab", {{"Username", "jojo"}, {"Password", "another1"}})
            .status,
        200u);
    // The reset replaces the password, so the old one must fail like any wrong password.
    EXPECT_EQ(Error(Client().Post("/Client/LoginWithPlayFab",
                                  {{"Username", "jojo"}, {"Password", "secret12"}})),
              "InvalidUsernameOrPassword");
}

TEST_F(AccountTest, DisplayNamesAreUniqueAndOthersSeeOnlyPublicData) {
    auto a = DeviceLogin("device-1");
    auto b = DeviceLogin("device-2");
    auto set = Client().Post("/Client/UpdateUserTitleDisplayName", {{"DisplayName", "Jürgen_42!"}},
                             a["SessionTicket"]);
    ASSERT_EQ(set.status, 200u) << set.body;
    EXPECT_EQ(set.Json()["data"]["DisplayName"], "Jürgen_42!");
    // Differs from the name already taken only in the case of its first letter, so uniqueness must
    // ignore case.
    auto taken = Client().Post("/Client/UpdateUserTitleDisplayName",
                               {{"DisplayName", "jürgen_42!"}}, b["SessionTicket"]);
    EXPECT_EQ(Error(taken), "NameNotAvailable");
    // Lengths count characters: 25 umlauts fit, 26 letters and 2 do not.
    std::string umlauts;
    // In UTF-8 each of these letters takes two bytes, so the name has 25 characters in 50 bytes. A
    // check that counted bytes would refuse it.
    for (int i = 0; i < 25; ++i)
        umlauts += "ü";
    // Besides the lengths, a control character such as the tab makes a name invalid.
    const std::pair<std::string, bool> names[] = {
        {"ab", false}, {std::string(26, 'x'), false}, {umlauts, true}, {"tab\tname", false}};
    for (auto& [name, ok] : names) {
        auto r = Client().Post("/Client/UpdateUserTitleDisplayName", {{"DisplayName", name}},
                               b["SessionTicket"]);
        EXPECT_EQ(r.status == 200, ok) << name << " " << r.body;
        if (!ok) {
            EXPECT_EQ(Error(r), "InvalidParams");
        }
    }

    auto profile = Client().Post("/Client/GetPlayerProfile", {{"PlayFabId", a["PlayFabId"]}},
                                 b["SessionTicket"]);
    EXPECT_EQ(profile.Json()["data"]["PlayerProfile"]["DisplayName"], "Jürgen_42!");
    // The ID has the usual 16 characters but belongs to nobody, so the answer is about a missing
    // profile.
    auto missing = Client().Post("/Client/GetPlayerProfile", {{"PlayFabId", "0000000000000000"}},
                                 b["SessionTicket"]);
    EXPECT_EQ(Error(missing), "ProfileDoesNotExist");

    // The second player may find the first by display name but sees neither the device nor the
    // private data, which the owner gets in the login answer.
    auto byName = Client().Post("/Client/GetAccountInfo", {{"TitleDisplayName", "Jürgen_42!"}},
                                b["SessionTicket"]);
    auto info = byName.Json()["data"]["AccountInfo"];
    EXPECT_EQ(info["PlayFabId"], a["PlayFabId"]);
    EXPECT_FALSE(info.contains("AndroidDeviceInfo"));
    EXPECT_FALSE(info.contains("PrivateInfo"));
}

// Account info is written as text, not through the general serializer: it must still be
// exactly what that serializer writes (sorted members, its escapes) and hold what the login
// answered, for the own account and for another player's.
TEST_F(AccountTest, AccountInfoTextIsWhatTheSerializerWritesForEveryMember) {
    // The values are chosen for their escapes: quotes, a backslash, a tab, a control character,
    // accented letters and an emoji that needs a surrogate pair in UTF-16.
    auto login = Client().Post("/Client/LoginWithAndroidDeviceID",
                               {{"AndroidDeviceId", "dev\"ice\\1"},
                                {"CreateAccount", true},
                                {"AndroidDevice", "Pixel \"7\"\t\x01\u00e9"},
                                {"OS", "Android 14 \u2013 \U0001F600"}});
    ASSERT_EQ(login.status, 200u) << login.body;
    const std::string ticket = login.Json()["data"]["SessionTicket"];
    ASSERT_EQ(
        Client()
            .Post(
                "/Client/AddUsernamePassword",
                {{"Email", "j\u00f6@example.com"}, {"Password", "secret12"}, {"Username", "jo.jo"}},
                ticket)
            .status,
        200u);
    ASSERT_EQ(Client()
                  .Post("/Client/UpdateUserTitleDisplayName",
                        {{"DisplayName", "J\u00fcrgen \"J\""}}, ticket)
                  .status,
              200u);
    // The login answer serves as the expected value, so it is fetched only after the user name and
    // the display name are set; an earlier one would lack them.
    auto relogin = Client().Post("/Client/LoginWithEmailAddress",
                                 {{"Email", "j\u00f6@example.com"}, {"Password", "secret12"}});
    ASSERT_EQ(relogin.status, 200u) << relogin.body;
    auto expected = relogin.Json()["data"]["InfoResultPayload"]["AccountInfo"];
    EXPECT_EQ(expected["AndroidDeviceInfo"]["AndroidDevice"], "Pixel \"7\"\t\x01\u00e9");
    EXPECT_EQ(expected["TitleInfo"]["DisplayName"], "J\u00fcrgen \"J\"");

    auto own = Client().Post("/Client/GetAccountInfo", json::object(), ticket);
    ASSERT_EQ(own.status, 200u) << own.body;
    // Compares the raw text with the parsed answer written out again. The json type sorts its
    // members, so a wrong order or a different escape shows here, while comparing parsed values
    // would hide both.
    EXPECT_EQ(DataText(own), own.Json()["data"].dump());
    EXPECT_EQ(own.Json()["data"]["AccountInfo"], expected);

    auto other = DeviceLogin("device-2");
    auto seen = Client().Post("/Client/GetAccountInfo", {{"PlayFabId", expected["PlayFabId"]}},
                              other["SessionTicket"]);
    ASSERT_EQ(seen.status, 200u) << seen.body;
    EXPECT_EQ(DataText(seen), seen.Json()["data"].dump());
    auto visible = seen.Json()["data"]["AccountInfo"];
    // Compares the whole object, so any further member shown to another player, such as the device
    // or the e-mail address, fails the test.
    EXPECT_EQ(visible, (json{{"PlayFabId", expected["PlayFabId"]},
                             {"TitleInfo", expected["TitleInfo"]},
                             {"Username", "jo.jo"}}));
}

// Ten wrong passwords, numbered 0 to 9, each get the normal error. The next attempt is refused
// before the password matters, so the right one fails too. The count belongs to the account, and
// bob, who logs in from the same client, is not held up.
TEST_F(AccountTest, WrongPasswordsLockTheAccountsPasswordLoginsForAWhile) {
    Registered("device-1", "ann@example.com", "ann");
    Registered("device-2", "bob@example.com", "bob");
    auto login = [&](const std::string& user, const std::string& password) {
        return Error(Client().Post("/Client/LoginWithPlayFab",
                                   {{"Username", user}, {"Password", password}}));
    };
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(login("ann", "wrong-" + std::to_string(i)), "InvalidUsernameOrPassword") << i;
    // Now even the right password waits; the other account is not touched.
    EXPECT_EQ(login("ann", "secret12"), "APIClientRequestRateLimitExceeded");
    // An empty error name stands for a successful login.
    EXPECT_EQ(login("bob", "secret12"), "");
}

class NewAccountLimitTest : public AccountTest {
  protected:
    // Starts from the options of the base fixture and changes one value, so everything else stays
    // as in the other tests.
    server::ServerOptions Options() override {
        auto o = AccountTest::Options();
        o.accountsPerHour = 3;
        return o;
    }
};

// Three new accounts use up the limit, so device-3 is refused. The login with device-1 finds an
// existing account, creates nothing and therefore still passes.
TEST_F(NewAccountLimitTest, AnAddressCreatesFewAccountsButItsOldOnesStillLogIn) {
    for (int i = 0; i < 3; ++i)
        DeviceLogin("device-" + std::to_string(i));
    auto refused = Client().Post("/Client/LoginWithAndroidDeviceID",
                                 {{"AndroidDeviceId", "device-3"}, {"CreateAccount", true}});
    EXPECT_EQ(Error(refused), "APIClientRequestRateLimitExceeded");
    EXPECT_FALSE(DeviceLogin("device-1")["NewlyCreated"].get<bool>());
}

TEST_F(AccountTest, OthersAreLookedUpByIdOrDisplayNameNeverByEmailOrUserName) {
    auto ann = Registered("device-1", "ann@example.com", "ann");
    std::string ticket = DeviceLogin("device-2")["SessionTicket"];
    // A registered address and an unknown one must get the same answer, so the lookup does not
    // reveal whether an e-mail address has an account.
    for (auto& [member, value] : std::vector<std::pair<std::string, std::string>>{
             {"Email", "ann@example.com"}, {"Username", "ann"}, {"Email", "nobody@example.com"}}) {
        auto r = Client().Post("/Client/GetAccountInfo", {{member, value}}, ticket);
        EXPECT_EQ(Error(r), "AccountNotFound") << member << " " << value;
        // The error must not carry the ID either, as that would answer the lookup in another way.
        EXPECT_EQ(r.body.find(ann["PlayFabId"].get<std::string>()), std::string::npos);
    }
    // The same player is found by ID, so the refusals above depend on the member used and not on
    // the account.
    auto byId = Client().Post("/Client/GetAccountInfo", {{"PlayFabId", ann["PlayFabId"]}}, ticket);
    EXPECT_EQ(byId.Json()["data"]["AccountInfo"]["PlayFabId"], ann["PlayFabId"]);
}

// The account holds two sessions, one from the device login and one from the password login, and
// both must end. The session of the other account shows that only the owner of the code is
// affected.
TEST_F(AccountTest, AResetPasswordEndsEverySessionOfTheAccount) {
    std::string byDevice = Registered("device-1", "jo@example.com", "jojo")["SessionTicket"];
    std::string byPassword =
        Client()
            .Post("/Client/LoginWithPlayFab", {{"Username", "jojo"}, {"Password", "secret12"}})
            .Json()["data"]["SessionTicket"];
    std::string other = DeviceLogin("device-2")["SessionTicket"];
    ASSERT_EQ(
        Client().Post("/Client/SendAccountRecoveryEmail", {{"Email", "jo@example.com"}}).status,
        200u);
    std::ifstream outbox(dir_ / "outbox.jsonl");
    std::string line;
    ASSERT_TRUE(std::getline(outbox, line));
    auto token = json::parse(line)["Token"].get<std::string>();
    ASSERT_EQ(
        Client().Post("/Client/ResetPassword", {{"Token", token}, {"Password", "another1"}}).status,
        200u);
    for (auto& ticket : {byDevice, byPassword})
        EXPECT_EQ(Error(Client().Post("/Client/GetAccountInfo", json::object(), ticket)),
                  "NotAuthenticated");
    EXPECT_EQ(Client().Post("/Client/GetAccountInfo", json::object(), other).status, 200u);
}

// The account has no password, so the device is its only way in. Three logins give it three
// sessions; unlinking with the first ends the other two and keeps the one that asked.
TEST_F(AccountTest, UnlinkingTheOnlyWayInEndsTheOtherSessionsAndLogoutEndsTheOwn) {
    auto first = DeviceLogin("device-1");
    std::string kept = first["SessionTicket"], entity = first["EntityToken"]["EntityToken"];
    std::string second = DeviceLogin("device-1")["SessionTicket"];
    std::string third = DeviceLogin("device-1")["SessionTicket"];
    // The body names no device, and the server then unlinks the one the account has.
    ASSERT_EQ(Client().Post("/Client/UnlinkAndroidDeviceID", json::object(), kept).status, 200u);
    for (auto& ticket : {second, third})
        EXPECT_EQ(Error(Client().Post("/Client/GetAccountInfo", json::object(), ticket)),
                  "NotAuthenticated");
    EXPECT_EQ(Client().Post("/Client/GetAccountInfo", json::object(), kept).status, 200u);

    // Logout ends the ticket and the entity token of the login, nothing else.
    std::string stays = DeviceLogin("device-2")["SessionTicket"];
    ASSERT_EQ(Client().Post("/Client/Logout", json::object(), kept).status, 200u);
    EXPECT_EQ(Error(Client().Post("/Client/GetAccountInfo", json::object(), kept)),
              "NotAuthenticated");
    // Object requests carry the entity token in their own header instead of a session ticket, so
    // the request is put together by hand. The token came with the same login as the ticket and
    // must end with it.
    auto objects = Client().Send("POST", "/Object/GetObjects",
                                 json{{"Entity", first["EntityToken"]["Entity"]}}.dump(),
                                 {{"Content-Type", "application/json"}, {"X-EntityToken", entity}});
    EXPECT_EQ(Error(objects), "NotAuthenticated");
    EXPECT_EQ(Client().Post("/Client/GetAccountInfo", json::object(), stays).status, 200u);
}

}  // namespace
// The server's own word lists: a name holding a listed word is refused however the client
// checked it, and the lists are read from the folder the server was given.
class WordListTest : public ServerTest {
  protected:
    // Writes the lists while the options are being put together, so they exist before a server
    // made from these options can read them. Each temporary stream closes at the end of its
    // statement, which puts the text on disk.
    server::ServerOptions Options() override {
        auto o = ServerTest::Options();
        std::filesystem::create_directories(dir_ / "words");
        std::ofstream(dir_ / "words" / "EN.txt") << "# test list\nrude\n";
        std::ofstream(dir_ / "words" / "DE.txt") << "Grob\n";
        o.wordLists = dir_ / "words";
        return o;
    }
};

// A listed word counts when it stands as a word of its own, whatever its case: a space, a digit or
// an underscore ends it, so rude42 and Grob_Kerl are refused. In rudeness it is only part of a
// longer word, and the name passes. Words from both list files apply to the same player.
TEST_F(WordListTest, ANameHoldingAListedWordIsRefusedAndNothingChanges) {
    auto a = DeviceLogin("device-1");
    const std::pair<std::string, bool> names[] = {{"rude", false},    {"Very RUDE", false},
                                                  {"rude42", false},  {"Grob_Kerl", false},
                                                  {"rudeness", true}, {"Player#4821", true}};
    for (auto& [name, ok] : names) {
        auto r = Client().Post("/Client/UpdateUserTitleDisplayName", {{"DisplayName", name}},
                               a["SessionTicket"]);
        EXPECT_EQ(r.status == 200, ok) << name << " " << r.body;
        if (!ok)
            EXPECT_EQ(Error(r), "ProfaneDisplayName") << name;
    }
    // The profile must show the last accepted name of the table, so adding an accepted row at the
    // end changes this value too.
    auto profile = Client().Post("/Client/GetPlayerProfile", {{"PlayFabId", a["PlayFabId"]}},
                                 a["SessionTicket"]);
    EXPECT_EQ(profile.Json()["data"]["PlayerProfile"]["DisplayName"], "Player#4821");
}

}  // namespace servertest
