/*
 * Tests browser sign-in from the query parser up to the whole client. The client opens a provider
 * address through a browser step, which the tests replace with a function; that function visits
 * the loopback redirect address itself, or leaves it alone, to act out one kind of browser. The
 * result arrives through the dispatcher, so it has to be pumped while the sign-in runs.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "EmbeddedServer.h"
#include "backend/LoopbackReceiver.h"
#include "backend/OidcClient.h"
#include "engine/platform/PlatformServices.h"

namespace backend::testing {
namespace {

// A "+" becomes a space, and a name without "=" is still present. An escape needs two hex digits,
// in names as well as in values; otherwise the whole query is refused.
TEST(LoopbackQuery, DecodesEscapesAndRefusesBrokenOnes) {
    LoopbackReceiver::Query query;
    ASSERT_TRUE(LoopbackReceiver::ParseQuery("code=a%2Fb&state=x+y&empty=&flag", query));
    EXPECT_EQ(query["code"], "a/b");
    EXPECT_EQ(query["state"], "x y");
    EXPECT_EQ(query["empty"], "");
    EXPECT_EQ(query.count("flag"), 1u);
    for (const char* broken : {"code=%", "code=%4", "code=%zz", "%G1=x"}) {
        LoopbackReceiver::Query out;
        EXPECT_FALSE(LoopbackReceiver::ParseQuery(broken, out)) << broken;
    }
}

// The first byte of the answer to a bare GET of `path` at the loopback port.
bool FirstByteOfAnswer(unsigned short port, const std::string& path) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    char first = 0;
    // The steps stop at the first failure, and the socket is closed either way. MSG_NOSIGNAL turns
    // a connection closed by the other side into a failed send instead of a signal that would end
    // the test program.
    const bool answered =
        ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(s, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size()) &&
        ::recv(s, &first, 1, MSG_PEEK) == 1;
    ::close(s);
    return answered;
}

// The browser's page comes only once the redirect is due on the dispatcher: a headless game
// whose clock runs while nothing is due would otherwise let its waits run out in between.
TEST(LoopbackReceiverTest, TheRedirectIsDueBeforeTheBrowserHasItsPage) {
    // Repeated because a wrong order between answering and posting would show only now and then.
    // Nothing drains the dispatcher here, so the posted redirect must still be pending, and a new
    // dispatcher each time starts the count at zero.
    for (int i = 0; i < 100; ++i) {
        engine::Dispatcher dispatcher;
        LoopbackReceiver receiver(
            dispatcher, [](LoopbackReceiver::Query) {}, std::chrono::seconds(5));
        ASSERT_TRUE(FirstByteOfAnswer(receiver.Port(),
                                      std::string(LoopbackReceiver::kPath) + "?code=c&state=s"));
        EXPECT_EQ(dispatcher.Pending(), 1u) << "sign-in " << i;
    }
}

// The client against the server's development provider, with browsers that misbehave.
class OidcClientTest : public ::testing::Test {
  protected:
    OidcResult SignIn(OidcClient::BrowserStep browser, const std::string& issuer) {
        // The client's wait of two seconds is shorter than the ten that PumpUntil allows, so a
        // sign-in without an answer ends by the client's own rule.
        OidcClient client(http, std::move(browser), std::chrono::seconds(2));
        std::optional<OidcResult> result;
        client.SignIn({issuer, "checkers-google-dev", "", "openid"},
                      [&](OidcResult r) { result = std::move(r); });
        EXPECT_TRUE(testsupport::PumpUntil(dispatcher, [&] { return result.has_value(); }));
        EXPECT_FALSE(client.Busy());
        return result.value_or(OidcResult{});
    }
    std::string Issuer() { return server->Url() + "/dev-idp"; }
    // Returns the value already decoded, so `redirect_uri` can be used as an address directly. A
    // name that is not there gives an empty string.
    static std::string Param(const std::string& url, const std::string& name) {
        LoopbackReceiver::Query query;
        LoopbackReceiver::ParseQuery(url.substr(url.find('?') + 1), query);
        return query[name];
    }
    static bool Visit(const std::string& url) {
        return engine::HttpClient::SendBlocking({"GET", url, {}, "", std::chrono::seconds(5)})
                   .status == 200;
    }

    testsupport::QuietStderr quiet;
    // The second argument turns on the test provider that `Issuer` points to.
    testsupport::EmbeddedServer server{"checkers-oidc-test", true};
    engine::Dispatcher dispatcher;
    engine::HttpClient http{dispatcher};
};

TEST_F(OidcClientTest, ARedirectWithAnotherStateIsRefusedWithoutExchangingTheCode) {
    auto result = SignIn(
        [](const std::string& url) {
            return Visit(Param(url, "redirect_uri") + "?code=stolen&state=other");
        },
        Issuer());
    EXPECT_EQ(result.Error, "the answer belongs to another sign-in");
    EXPECT_TRUE(result.IdToken.empty());
}

TEST_F(OidcClientTest, TheRequestCarriesPkceAndAFreshNonceAndStateEachTime) {
    std::vector<std::string> urls;
    for (int i = 0; i < 2; ++i)
        SignIn(
            [&](const std::string& url) {
                urls.push_back(url);
                // Reporting a refusal ends each sign-in at once, without waiting for the time
                // limit; only the address that was opened matters here.
                return Visit(Param(url, "redirect_uri") + "?error=access_denied");
            },
            Issuer());
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(Param(urls[0], "code_challenge_method"), "S256");
    // A SHA-256 digest has 32 bytes, or 256 bits. At six bits a character, base64url without
    // padding needs 43 characters.
    EXPECT_EQ(Param(urls[0], "code_challenge").size(), 43u);
    EXPECT_EQ(Param(urls[0], "redirect_uri").rfind("http://127.0.0.1:", 0), 0u);
    for (const char* name : {"state", "nonce", "code_challenge"})
        EXPECT_NE(Param(urls[0], name), Param(urls[1], name)) << name;
}

// Three ways to end without a token. A browser step that returns false and a provider whose
// configuration cannot be read give an error text, whereas silence after the browser has opened
// sets `Cancelled`.
TEST_F(OidcClientTest, NoBrowserNoProviderAndNoAnswerEndTheSignIn) {
    EXPECT_EQ(SignIn([](const std::string&) { return false; }, Issuer()).Error,
              "no browser could be opened");
    EXPECT_EQ(SignIn([](const std::string&) { return true; }, server->Url() + "/nowhere").Error,
              "the provider's configuration cannot be read");
    // The player never comes back: after the wait the sign-in counts as cancelled.
    EXPECT_TRUE(SignIn([](const std::string&) { return true; }, Issuer()).Cancelled);
}

}  // namespace
}  // namespace backend::testing
