/*
 * Checks signing in with OpenID Connect identity tokens, first by calling the verifier directly
 * with generated RSA keys, then over HTTP against a server that runs the development identity
 * provider. The HTTP tests obtain a real token through a chain of helpers: an authorization code
 * is fetched with a PKCE challenge, redeemed with its verifier, and the resulting token is posted
 * to the link or login operation. The nonce given at the start of that chain has to be sent again
 * with the token, or the token is refused. Forged tokens mostly differ from an accepted one in a
 * single respect, so a refusal can be traced to one check.
 */
#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "ServerFixture.h"
#include "http/Security.h"
#include "oidc/IdToken.h"
#include "oidc/Jose.h"

namespace servertest {
namespace {

using nlohmann::json;
using namespace server::oidc;

// ---- Token checks without a server -------------------------------------------------------

class IdTokenTest : public ::testing::Test {
  protected:
    // The keys are generated once for the suite because making RSA keys is slow. The tests share
    // them and must not change them. Verify's lookup never returns otherKey_, so it plays the
    // foreign signer.
    static void SetUpTestSuite() {
        key_ = NewRsaKey();
        otherKey_ = NewRsaKey();
    }
    // A claim set that passes as it stands: issued 10 seconds before kNow and expiring 600 seconds
    // after it. Issuer, audience and nonce have to stay equal to those in Expected, or the refusal
    // cases would fail for the wrong reason.
    json Claims() const {
        return {{"iss", "https://issuer.test"},
                {"aud", "client-1"},
                {"sub", "person-7"},
                {"name", "Pat"},
                {"nonce", "nonce-abc"},
                {"iat", kNow - 10},
                {"exp", kNow + 600}};
    }
    // Passes the fixed kNow as the current time, so the expiry cases do not depend on the
    // machine's clock.
    TokenExpectation Expected() const {
        return {"https://issuer.test", "client-1", "nonce-abc", kNow};
    }
    // The lookup knows only the key id "k1" and gives a null key for others, which is how the
    // unknown key id case arises. A refusal leaves here as an exception, so a returned identity
    // means that the token passed.
    VerifiedIdentity Verify(const std::string& token) const {
        return VerifyIdToken(
            token, [](const std::string& kid) { return kid == "k1" ? key_ : nullptr; }, Expected());
    }
    // Encodes one segment of a token, so that a case can join header, payload and signature by
    // hand into tokens that SignToken would not make.
    static std::string Part(const json& j) { return Base64UrlEncode(j.dump()); }

    static constexpr std::int64_t kNow = 1'800'000'000;
    static inline Key key_, otherKey_;
};

TEST_F(IdTokenTest, AWellFormedTokenGivesItsIdentity) {
    auto identity = Verify(SignToken(key_.get(), "k1", Claims()));
    EXPECT_EQ(identity.subject, "person-7");
    EXPECT_EQ(identity.name, "Pat");
    // An audience may also be a list, provided that azp names this client. The same list without
    // azp is among the refused cases below.
    json listed = Claims();
    listed["aud"] = {"client-1", "other"};
    listed["azp"] = "client-1";
    EXPECT_EQ(Verify(SignToken(key_.get(), "k1", listed)).subject, "person-7");
}

TEST_F(IdTokenTest, TokensFailingAnyCheckAreRefused) {
    // Signs after the claims were changed, so the signature is valid and only the changed claim
    // can cause the refusal.
    auto signedWith = [](const json& claims) { return SignToken(key_.get(), "k1", claims); };
    auto changed = [&](const char* member, json value) {
        json c = Claims();
        c[member] = std::move(value);
        return signedWith(c);
    };
    // The token reads header.payload.signature. Since dot is the position of the last dot,
    // good.substr(dot) brings its own leading dot, and the cases below add none before it.
    const std::string good = signedWith(Claims());
    const auto dot = good.rfind('.');
    json otherPayload = Claims();
    otherPayload["sub"] = "someone-else";
    const std::string header = good.substr(0, good.find('.'));
    // The "alg none" token ends in a dot with an empty signature, while "alg HS256" carries the
    // signature of the good token. The expired case lies 61 seconds back, so it has to be refused
    // even where a minute of clock difference is tolerated.
    struct Case {
        const char* what;
        std::string token;
    } cases[] = {
        {"payload changed after signing", header + "." + Part(otherPayload) + good.substr(dot)},
        {"signed with another key", SignToken(otherKey_.get(), "k1", Claims())},
        {"unknown key id", SignToken(key_.get(), "k2", Claims())},
        {"alg none", Part({{"alg", "none"}, {"kid", "k1"}}) + "." + Part(Claims()) + "."},
        {"alg HS256",
         Part({{"alg", "HS256"}, {"kid", "k1"}}) + "." + Part(Claims()) + good.substr(dot)},
        {"expired", changed("exp", kNow - 61)},
        {"issued in the future", changed("iat", kNow + 3600)},
        {"other issuer", changed("iss", "https://evil.test")},
        {"other audience", changed("aud", "client-2")},
        {"audience list without azp", changed("aud", json{"client-1", "other"})},
        {"other nonce", changed("nonce", "nonce-xyz")},
        {"no subject", changed("sub", "")},
        {"no expiry",
         [&] {
             // Assigning a value cannot make a claim absent, so this case erases the member and
             // then signs the rest.
             json c = Claims();
             c.erase("exp");
             return signedWith(c);
         }()},
        {"two parts", good.substr(0, dot)},
        {"not base64", "!!!." + good.substr(good.find('.') + 1)},
        {"empty", ""},
    };
    // EXPECT_THROW checks the type as well: malformed input must also end in TokenRefused. A plain
    // std::invalid_argument, which Base64UrlDecode throws on bad text, would fail the case if it
    // escaped the verifier.
    for (const auto& c : cases)
        EXPECT_THROW(Verify(c.token), TokenRefused) << c.what;
}

TEST_F(IdTokenTest, JsonWebKeysRoundTripAndShortKeysAreRefused) {
    // The key parsed from the public JWK has to verify what the private key signed, and reject the
    // same signature over data one character longer.
    const json jwk = PublicJwk(key_.get(), "k1");
    Key parsed = PublicKeyFromJwk(jwk);
    EXPECT_TRUE(VerifyRs256(parsed.get(), "data", SignRs256(key_.get(), "data")));
    EXPECT_FALSE(VerifyRs256(parsed.get(), "data!", SignRs256(key_.get(), "data")));
    json shortKey = jwk;
    // 64 bytes make a 512-bit modulus. The first byte, 0xC5, has its top bit set, so the number
    // really is 512 bits long and is refused for its size.
    shortKey["n"] = Base64UrlEncode(std::string(64, '\xC5'));
    EXPECT_THROW(PublicKeyFromJwk(shortKey), std::invalid_argument);
    EXPECT_THROW(PublicKeyFromJwk(json{{"kty", "EC"}}), std::invalid_argument);
    // The bytes FF FE 01 encode to "__4B" here but to "//4B" in standard base64, so the round trip
    // covers a character in which the alphabets differ. The plus sign below belongs to the
    // standard alphabet only.
    EXPECT_EQ(Base64UrlDecode(Base64UrlEncode("\xFF\xFE\x01xyz")), "\xFF\xFE\x01xyz");
    EXPECT_THROW(Base64UrlDecode("ab+c"), std::invalid_argument);
}

// ---- The development provider and the title operations ----------------------------------

class SignInTest : public ServerTest {
  protected:
    // Keeps the base fixture's options and only switches the provider on; the last test uses the
    // base fixture without it.
    server::ServerOptions Options() override {
        auto o = ServerTest::Options();
        o.devIdentityProvider = true;
        return o;
    }

    // The browser's part: the login page, the chosen identity, the redirect's code.
    std::string Code(const std::string& clientId, const std::string& identity,
                     const std::string& nonce, const std::string& verifier) {
        // With PKCE's S256 method the provider sees only this hash now. Redeem later sends the
        // verifier itself, which must hash to the same value.
        const std::string challenge = Base64UrlEncode(Sha256(verifier));
        auto page = Client().Send(
            "GET", "/dev-idp/authorize?response_type=code&client_id=" + clientId +
                       "&redirect_uri=http://127.0.0.1:9/cb&scope=openid&state=st8&nonce=" + nonce +
                       "&code_challenge=" + challenge + "&code_challenge_method=S256");
        EXPECT_EQ(page.status, 200u) << page.body;
        std::smatch m;
        // A function that returns a value cannot use ASSERT, so a page without a request id yields
        // an empty code and the test goes on to fail at redemption.
        if (!std::regex_search(page.body, m, std::regex("request=([0-9a-f]{64})")))
            return "";
        auto chosen =
            Client().Send("GET", "/dev-idp/choose?request=" + m[1].str() + "&identity=" + identity);
        EXPECT_EQ(chosen.status, 302u) << chosen.body;
        const std::string location = chosen.headers["Location"];
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(location.rfind("http://127.0.0.1:9/cb?code=", 0), 0u) << location;
        EXPECT_NE(location.find("&state=st8"), std::string::npos) << location;
        // Adding 5 skips "code=", and the 64 characters after it are the code, without the state
        // that follows.
        return location.substr(location.find("code=") + 5, 64);
    }
    // The redirect address is the one Code sent, percent-encoded for the form body. The raw reply
    // is returned so that callers can also expect a refusal.
    Reply Redeem(const std::string& code, const std::string& clientId,
                 const std::string& verifier) {
        return Client().Send(
            "POST", "/dev-idp/token",
            "grant_type=authorization_code&code=" + code + "&client_id=" + clientId +
                "&redirect_uri=http%3A%2F%2F127.0.0.1%3A9%2Fcb" + "&code_verifier=" + verifier,
            {{"Content-Type", "application/x-www-form-urlencoded"}});
    }
    // Runs the whole browser flow and gives an empty string if the reply has no id_token. The
    // client id becomes the token's audience, so another client's id yields a genuine token meant
    // for someone else.
    std::string IdToken(const std::string& identity, const std::string& nonce,
                        const std::string& clientId = "checkers-google-dev") {
        const std::string verifier(43, 'v');
        auto r = Redeem(Code(clientId, identity, nonce, verifier), clientId, verifier);
        EXPECT_EQ(r.status, 200u) << r.body;
        return r.Json().value("id_token", "");
    }
    // Any op other than "Link" is sent as a login. ForceLink goes into the body only for a link,
    // so force has no effect on a login.
    Reply Google(const std::string& op, const std::string& token, const std::string& nonce,
                 const std::string& ticket = "", bool force = false) {
        json body = {{"ServerAuthCode", token}, {"Nonce", nonce}};
        if (op == "Link")
            body["ForceLink"] = force;
        return Client().Post(
            op == "Link" ? "/Client/LinkGoogleAccount" : "/Client/LoginWithGoogleAccount", body,
            ticket);
    }
};

TEST_F(SignInTest, ProvidersAreAnnouncedAndTheKeyIsPrivateAndKept) {
    auto providers = Client().Send("GET", "/signin/providers").Json();
    EXPECT_EQ(providers["Google"]["ClientId"], "checkers-google-dev");
    EXPECT_EQ(providers["Facebook"]["ClientId"], "checkers-facebook-dev");
    const std::string issuer = providers["Google"]["Issuer"];
    EXPECT_EQ(issuer, "http://127.0.0.1:" + std::to_string(Client().Port()) + "/dev-idp");
    auto discovery = Client().Send("GET", "/dev-idp/.well-known/openid-configuration").Json();
    EXPECT_EQ(discovery["issuer"], issuer);
    EXPECT_EQ(discovery["token_endpoint"], issuer + "/token");

    // The word struct is needed because a function named stat hides the type of that name.
    struct stat info {};
    ASSERT_EQ(::stat((dir_ / "dev-idp-key.pem").c_str(), &info), 0);
    // The mask drops the file type bits from st_mode. What remains must be 0600: read and write
    // for the owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600);
    // Read before the restart, so that the comparison afterwards shows whether the key id survived
    // it.
    auto kid = Client().Send("GET", "/dev-idp/jwks").Json()["keys"][0]["kid"];
    Restart();
    EXPECT_EQ(Client().Send("GET", "/dev-idp/jwks").Json()["keys"][0]["kid"], kid);
}

TEST_F(SignInTest, TheProviderRefusesBadRequestsAndSpentCodes) {
    // Leaves out the redirect address and the challenge, which the queries below add. Each query
    // has one fault: a foreign redirect host, the plain method, a missing challenge or an unknown
    // client.
    const std::string base =
        "/dev-idp/authorize?response_type=code&client_id=checkers-google-dev&state=s&nonce=n";
    const std::string challenge = "&code_challenge=" + std::string(43, 'c');
    for (const std::string& query :
         {base + "&redirect_uri=http://evil.test/cb" + challenge + "&code_challenge_method=S256",
          base + "&redirect_uri=http://127.0.0.1:9/cb" + challenge + "&code_challenge_method=plain",
          base + "&redirect_uri=http://127.0.0.1:9/cb&code_challenge_method=S256",
          std::string("/dev-idp/authorize?response_type=code&client_id=nobody&redirect_uri="
                      "http://127.0.0.1:9/cb&state=s&nonce=n") +
              challenge + "&code_challenge_method=S256"})
        EXPECT_EQ(Client().Send("GET", query).status, 400u) << query;

    const std::string verifier(43, 'v');
    auto code = Code("checkers-google-dev", "alice", "nonce-1", verifier);
    EXPECT_EQ(Redeem(code, "checkers-google-dev", std::string(43, 'w')).status, 400u);
    // A code is spent by its first use, right or wrong.
    EXPECT_EQ(Redeem(code, "checkers-google-dev", verifier).status, 400u);
    EXPECT_EQ(Client().Send("GET", "/dev-idp/choose?request=0&identity=alice").status, 400u);
}

TEST_F(SignInTest, LinkThenLoginFindsTheAccountAndItsIdentity) {
    auto device = DeviceLogin("device-1");
    const std::string ticket = device["SessionTicket"];
    // One token serves all the calls of this test, so verifying it must use up neither the token
    // nor its nonce.
    auto token = IdToken("alice", "nonce-000000000001");
    // The token itself is good, but no account holds the identity yet. Login reports that and does
    // not create an account.
    EXPECT_EQ(Error(Google("Login", token, "nonce-000000000001")), "AccountNotFound");
    ASSERT_EQ(Google("Link", token, "nonce-000000000001", ticket).status, 200u);
    // Linking the same identity again changes nothing.
    EXPECT_EQ(Google("Link", token, "nonce-000000000001", ticket).status, 200u);

    auto login = Google("Login", token, "nonce-000000000001");
    ASSERT_EQ(login.status, 200u) << login.body;
    auto data = login.Json()["data"];
    EXPECT_EQ(data["PlayFabId"], device["PlayFabId"]);
    EXPECT_EQ(data["InfoResultPayload"]["AccountInfo"]["GoogleInfo"]["GoogleId"], "alice");
    EXPECT_FALSE(data["InfoResultPayload"]["AccountInfo"].contains("FacebookInfo"));
    auto info = Client().Post("/Client/GetAccountInfo", json::object(), ticket);
    // nlohmann::json dumps object members in key order and without spaces, so this equality holds
    // only if the text from DataText has that same form.
    EXPECT_EQ(DataText(info), info.Json()["data"].dump());
    EXPECT_EQ(info.Json()["data"]["AccountInfo"], data["InfoResultPayload"]["AccountInfo"]);

    auto unlink = Client().Post("/Client/UnlinkGoogleAccount", json::object(), ticket);
    EXPECT_EQ(unlink.status, 200u);
    EXPECT_EQ(Error(Google("Login", token, "nonce-000000000001")), "AccountNotFound");
    EXPECT_EQ(Error(Client().Post("/Client/UnlinkGoogleAccount", json::object(), ticket)),
              "AccountNotLinked");
}

TEST_F(SignInTest, ClaimedAndAlreadyLinkedAreToldApartAndForceMovesTheIdentity) {
    const std::string a = DeviceLogin("device-a")["SessionTicket"];
    auto b = DeviceLogin("device-b");
    const std::string nonce = "nonce-000000000002";
    auto alice = IdToken("alice", nonce);
    auto bob = IdToken("bob", nonce);
    ASSERT_EQ(Google("Link", alice, nonce, a).status, 200u);

    // Here the account is the obstacle, as it already holds alice. In the next call the account is
    // free, but the identity belongs to another, hence the different error.
    EXPECT_EQ(Error(Google("Link", bob, nonce, a)), "AccountAlreadyLinked");
    EXPECT_EQ(Error(Google("Link", alice, nonce, b["SessionTicket"])),
              "LinkedAccountAlreadyClaimed");
    ASSERT_EQ(Google("Link", alice, nonce, b["SessionTicket"], true).status, 200u);
    EXPECT_EQ(Google("Login", alice, nonce).Json()["data"]["PlayFabId"], b["PlayFabId"]);
    // Account a lost it and may link another.
    EXPECT_EQ(Google("Link", bob, nonce, a).status, 200u);
}

TEST_F(SignInTest, ForgedOrMisdirectedTokensAreRefusedAndChangeNothing) {
    const std::string ticket = DeviceLogin("device-1")["SessionTicket"];
    const std::string nonce = "nonce-000000000003";
    auto good = IdToken("alice", nonce);
    // Same provider and same person, but issued to the other client, so only the audience is
    // wrong.
    auto forFacebook = IdToken("alice", nonce, "checkers-facebook-dev");
    Key stranger = NewRsaKey();
    const std::string issuer = "http://127.0.0.1:" + std::to_string(Client().Port()) + "/dev-idp";
    auto kid = Client().Send("GET", "/dev-idp/jwks").Json()["keys"][0]["kid"].get<std::string>();
    const auto now = server::http::Now();
    // These claims are right, and the token below also names the provider's real key id, which
    // leaves the signature as the only fault.
    json claims = {{"iss", issuer},  {"aud", "checkers-google-dev"},
                   {"sub", "alice"}, {"nonce", nonce},
                   {"iat", now},     {"exp", now + 600}};
    // Takes the text between the first and last dot. For "aa.bbb.cc" the dots are at 2 and 6, so
    // it starts at 3 and takes 6 - 2 - 1 = 3 characters.
    auto payload = good.substr(good.find('.') + 1, good.rfind('.') - good.find('.') - 1);
    json mallory = json::parse(Base64UrlDecode(payload));
    mallory["sub"] = "mallory";
    struct Case {
        const char* what;
        std::string token, nonce;
    } cases[] = {
        {"signed by a stranger's key", SignToken(stranger.get(), kid, claims), nonce},
        {"payload forged",
         good.substr(0, good.find('.') + 1) + Base64UrlEncode(mallory.dump()) +
             good.substr(good.rfind('.')),
         nonce},
        {"wrong audience", forFacebook, nonce},
        {"wrong nonce", good, "nonce-000000000004"},
        {"not a token", "garbage", nonce},
    };
    for (const auto& c : cases) {
        auto r = Google("Link", c.token, c.nonce, ticket);
        EXPECT_EQ(Error(r), "InvalidIdentityToken") << c.what << ": " << r.body;
        // The reply must not echo the token. An empty token could not be listed above, because
        // find reports an empty string at position 0 of any body.
        EXPECT_EQ(r.body.find(c.token), std::string::npos) << c.what;
    }
    // AccountNotFound, not InvalidIdentityToken, shows that the good token verifies and that none
    // of the refused links attached alice to the account.
    EXPECT_EQ(Error(Google("Login", good, nonce)), "AccountNotFound");
}

TEST_F(SignInTest, AnExpiredTokenIsRefused) {
    const std::string nonce = "nonce-000000000005";
    auto good = IdToken("alice", nonce);
    // The provider's own key, so only the time is wrong.
    auto key = PrivateKeyFromPem([&] {
        std::ifstream in(dir_ / "dev-idp-key.pem");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    // The key id is taken from the header of a real token, so the tokens signed here name the key
    // that the provider publishes.
    auto header = json::parse(Base64UrlDecode(good.substr(0, good.find('.'))));
    const auto now = server::http::Now();
    json claims = {{"iss", Client().Send("GET", "/signin/providers").Json()["Google"]["Issuer"]},
                   {"aud", "checkers-google-dev"},
                   {"sub", "alice"},
                   {"nonce", nonce},
                   {"iat", now - 7200},
                   {"exp", now - 3600}};
    auto expired = SignToken(key.get(), header["kid"], claims);
    EXPECT_EQ(Error(Google("Login", expired, nonce)), "InvalidIdentityToken");
    // The counterpart: with only the expiry moved ahead, the same claims pass verification and
    // fail later, for want of a linked account. This proves that the refusal above was due to the
    // time.
    claims["exp"] = now + 600;
    EXPECT_EQ(Error(Google("Login", SignToken(key.get(), header["kid"], claims), nonce)),
              "AccountNotFound");
}

TEST_F(ServerTest, WithoutProvidersSignInIsNotAvailable) {
    EXPECT_EQ(Client().Send("GET", "/signin/providers").body, "{}");
    EXPECT_EQ(Client().Send("GET", "/dev-idp/jwks").status, 404u);
    // "x.y.z" is no valid token either, so the answer NotImplemented shows that the missing
    // provider is reported ahead of any fault in the token.
    auto r = Client().Post("/Client/LoginWithGoogleAccount",
                           {{"ServerAuthCode", "x.y.z"}, {"Nonce", "n"}});
    EXPECT_EQ(Error(r), "NotImplemented");
}

}  // namespace
}  // namespace servertest
