/*
 * Lets one OidcClient stand in for both the Google and the Facebook sign-in interface. Load asks
 * the game's server for the provider settings and puts them into the two Platform objects; until
 * then a sign-in fails at once. A sign-in passes from either interface through Platform::Run to
 * the shared client, and its ID token and nonce stay in that Platform for the caller to fetch.
 * Because the client is shared, a sign-in on one platform is refused while the other's is running.
 */
#include "backend/OidcSignInPlatforms.h"

#include <nlohmann/json.hpp>
#include <sstream>

namespace backend {

using nlohmann::json;

namespace {

// The provider's scopes with the asked permissions added.
std::string WithPermissions(std::string scopes, const std::vector<std::string>& permissions) {
    // Whole words are compared, and the grown list is split again for each permission, so nothing
    // asked for is added twice. "openid email" with the permissions email and public_profile gives
    // "openid email public_profile".
    for (const auto& permission : permissions) {
        std::istringstream words(scopes);
        std::string word;
        bool present = false;
        while (words >> word)
            present = present || word == permission;
        if (!present)
            scopes += " " + permission;
    }
    return scopes;
}

}  // namespace

// One provider, seen through either platform interface.
class OidcSignInPlatforms::Platform final : public GoogleSignIn, public FacebookSdk {
  public:
    explicit Platform(OidcClient& client) : client_(client) {}

    // Empty until Load finds this provider in the server's answer; IsInitialized reports just
    // that.
    std::optional<OidcProvider> provider;

    // An ID token serves the one sign-in whose nonce it carries, so every sign-in goes through
    // the provider again (its session in the browser makes a repeat quick).
    bool IsAuthenticated() const override { return false; }
    void Authenticate(std::function<void(bool)> done) override {
        // The caller gets a plain bool, so a cancelled sign-in and a failed one look the same
        // here; LogInWithReadPermissions keeps them apart.
        Run({}, [done](const OidcResult& r) { done(r.Error.empty() && !r.Cancelled); });
    }
    // Holds the ID token and nonce of the last successful sign-in, not an authorization code.
    // Before the first success it is a default-built credential.
    ThirdPartyCredential GetServerAuthCode() const override { return credential_; }

    bool IsInitialized() const override { return provider.has_value(); }
    void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(const FacebookLoginResult&)> done) override {
        Run(permissions, [done](const OidcResult& r) {
            done(FacebookLoginResult{r.Error, r.Cancelled, r.RawResult});
        });
    }
    ThirdPartyCredential CurrentAccessToken() const override { return credential_; }

  private:
    void Run(const std::vector<std::string>& permissions,
             std::function<void(const OidcResult&)> done) {
        if (!provider) {
            OidcResult off;
            off.Error = "this sign-in is not set up on the server";
            return done(off);
        }
        // Works on a copy, so the permissions of one sign-in do not pile up in the stored
        // provider.
        OidcProvider asked = *provider;
        asked.Scopes = WithPermissions(asked.Scopes, permissions);
        client_.SignIn(asked, [this, done](OidcResult result) {
            // Stored before done runs, so the handler can already read the new credential. A
            // failed or cancelled sign-in leaves the earlier one in place.
            if (result.Error.empty() && !result.Cancelled)
                credential_ = {result.IdToken, result.Nonce};
            done(result);
        });
    }

    OidcClient& client_;
    ThirdPartyCredential credential_;
};

OidcSignInPlatforms::OidcSignInPlatforms(std::string serverUrl, engine::HttpClient& http,
                                         OidcClient::BrowserStep browser)
    : http_(http),
      serverUrl_(std::move(serverUrl)),
      client_(http, std::move(browser)),
      google_(std::make_unique<Platform>(client_)),
      facebook_(std::make_unique<Platform>(client_)) {}

// Defined here, where Platform is a complete type; unique_ptr could not delete it from the header,
// which just declares it.
OidcSignInPlatforms::~OidcSignInPlatforms() = default;

GoogleSignIn& OidcSignInPlatforms::Google() {
    return *google_;
}
FacebookSdk& OidcSignInPlatforms::Facebook() {
    return *facebook_;
}

void OidcSignInPlatforms::Load(std::function<void()> done) {
    engine::HttpRequest request;
    request.url = serverUrl_ + "/signin/providers";
    http_.Send(request,
               [this, alive = std::weak_ptr<bool>(alive_), done](engine::HttpResponse response) {
                   // The weak pointer expires with this object, so an answer that comes later
                   // returns before it touches any member.
                   if (alive.expired())
                       return;
                   const json providers = json::parse(response.body, nullptr, false);
                   const std::pair<const char*, Platform*> both[] = {{"Google", google_.get()},
                                                                     {"Facebook", facebook_.get()}};
                   for (auto [name, platform] : both) {
                       // Each provider is judged alone: a missing or malformed entry is skipped
                       // and keeps what an earlier Load stored. A failed request skips both.
                       if (response.status != 200 || !providers.is_object() ||
                           !providers.contains(name) || !providers[name].is_object())
                           continue;
                       const json& p = providers[name];
                       platform->provider =
                           OidcProvider{p.value("Issuer", ""), p.value("ClientId", ""),
                                        p.value("ClientSecret", ""), p.value("Scopes", "openid")};
                   }
                   // Means that an answer was handled, not that a provider was found; done also
                   // runs after a failed request.
                   loaded_ = true;
                   if (done)
                       done();
               });
}

}  // namespace backend
