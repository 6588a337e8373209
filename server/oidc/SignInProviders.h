#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "http/Message.h"
#include "oidc/DevIdentityProvider.h"
#include "oidc/IdToken.h"

namespace server::oidc {

enum class ProviderKind { Google, Facebook };
const char* KindName(ProviderKind kind);  // "Google", "Facebook"

// One OpenID Connect provider as the operator set it up. Without a client id it is off.
struct ProviderSettings {
    std::string issuer;
    std::string clientId;
    std::string clientSecret;  // for providers that want one from installed apps; not a secret
    std::string scopes = "openid profile email";
};

struct SignInSettings {
    ProviderSettings google{"https://accounts.google.com", "", "", "openid profile email"};
    ProviderSettings facebook{"https://www.facebook.com", "", "", "openid public_profile email"};
};

// The signing keys of a provider elsewhere, found through its discovery document and kept for
// an hour; an unknown key id fetches them again, at most once a minute.
class RemoteKeys {
  public:
    explicit RemoteKeys(std::string issuer) : issuer_(std::move(issuer)) {}
    Key Find(const std::string& kid);

  private:
    void Fetch();

    std::string issuer_;
    std::mutex mutex_;
    std::map<std::string, Key> keys_;
    std::int64_t fetched_ = 0;
    std::int64_t tried_ = 0;
};

// The sign-in providers: what clients are told about them ("GET /signin/providers") and the
// check of the ID tokens they send. With the development provider, each provider the operator
// did not set up is served by it.
class SignInProviders : public http::Handler {
  public:
    static constexpr const char* kPath = "/signin/providers";

    SignInProviders(SignInSettings settings, DevIdentityProvider* dev);
    // Called once the server knows its address.
    void SetServerUrl(const std::string& url);

    bool Available(ProviderKind kind) const;
    const std::string& Issuer(ProviderKind kind) const { return Get(kind).settings.issuer; }
    // Throws TokenRefused; also when the provider is off or its keys cannot be had.
    VerifiedIdentity Verify(ProviderKind kind, const std::string& idToken,
                            const std::string& nonce);

    http::Response Handle(const http::Request& request) override;

  private:
    struct Provider {
        ProviderSettings settings;
        bool dev = false;
        std::unique_ptr<RemoteKeys> keys;
    };
    Provider& Get(ProviderKind kind) { return kind == ProviderKind::Google ? google_ : facebook_; }
    const Provider& Get(ProviderKind kind) const {
        return kind == ProviderKind::Google ? google_ : facebook_;
    }

    Provider google_, facebook_;
    DevIdentityProvider* dev_;
};

}  // namespace server::oidc
