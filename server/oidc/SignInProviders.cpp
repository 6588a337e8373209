/*
 * Checks the ID tokens of Google and Facebook sign-ins and tells clients how to start one. The
 * constructor puts each provider in one of three states: set up with its own client id and remote
 * keys, served by the development provider, or off with an empty client id. SetServerUrl then
 * gives the development-backed ones their issuer, which must happen before their tokens are
 * checked. Verify picks the key source and leaves the checks to VerifyIdToken; RemoteKeys fetches
 * keys when they are asked for.
 */
#include "oidc/SignInProviders.h"

#include "engine/Log.h"
#include "engine/net/HttpClient.h"
#include "http/Security.h"

namespace server::oidc {

namespace {

using nlohmann::json;

constexpr std::int64_t kKeepKeysSeconds = 3600;
constexpr std::int64_t kRetrySeconds = 60;

// Keys come over TLS; plain HTTP only from this machine (a provider run for tests).
bool TrustedUrl(const std::string& url) {
    return url.rfind("https://", 0) == 0 || url.rfind("http://127.0.0.1:", 0) == 0 ||
           url.rfind("http://localhost:", 0) == 0;
}

// Refusals leave as TokenRefused; RemoteKeys::Find catches them, so a failed fetch ends as a
// logged warning.
json GetJson(const std::string& url) {
    if (!TrustedUrl(url))
        throw TokenRefused("the provider's keys are not served over https");
    engine::HttpRequest request;
    request.url = url;
    request.timeout = std::chrono::milliseconds(5000);
    const auto response = engine::HttpClient::SendBlocking(request);
    if (response.status != 200)
        throw TokenRefused("the provider's keys cannot be fetched");
    // With exceptions off, a text that is no JSON gives a discarded value, which is no object
    // either.
    json body = json::parse(response.body, nullptr, false);
    if (!body.is_object())
        throw TokenRefused("the provider answered no JSON object");
    return body;
}

}  // namespace

const char* KindName(ProviderKind kind) {
    return kind == ProviderKind::Google ? "Google" : "Facebook";
}

// The lock is held through the fetch, so calls that arrive meanwhile wait and then look in the new
// keys. A failed fetch leaves the old keys in use. The returned shared pointer stays valid when a
// later fetch replaces the map.
Key RemoteKeys::Find(const std::string& kid) {
    std::lock_guard lock(mutex_);
    const auto now = http::Now();
    const bool stale = now - fetched_ > kKeepKeysSeconds;
    // Keys fetched at second 1000 are stale from 4601 on. If the fetch at 4601 fails, the next try
    // comes at 4661 at the earliest, and unknown key ids cannot force one sooner.
    if ((stale || !keys_.count(kid)) && now - tried_ >= kRetrySeconds) {
        // Set before the fetch, so that a failed one counts against the retry limit too.
        tried_ = now;
        try {
            Fetch();
            fetched_ = now;
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("[Server] Sign-in keys of ") + issuer_ +
                                 " not fetched: " + e.what());
        }
    }
    auto it = keys_.find(kid);
    return it == keys_.end() ? nullptr : it->second;
}

void RemoteKeys::Fetch() {
    const json discovery = GetJson(issuer_ + "/.well-known/openid-configuration");
    const json jwks = GetJson(discovery.value("jwks_uri", ""));
    // Filled aside and moved in at the end, so an exception on the way leaves keys_ as it was.
    std::map<std::string, Key> keys;
    for (const auto& jwk : jwks.value("keys", json::array())) {
        // A key that names no use counts as a signing key.
        if (!jwk.is_object() || jwk.value("use", "sig") != "sig")
            continue;
        try {
            // The right side runs first, so a key that throws leaves no null entry behind.
            keys[jwk.value("kid", "")] = PublicKeyFromJwk(jwk);
        } catch (const std::invalid_argument&) {
            // Keys of other kinds (elliptic curves) are not used by the providers we serve.
        }
    }
    keys_ = std::move(keys);
}

// dev may be null; a provider without a client id then stays off. The pointer is kept, so the
// development provider must outlive this object.
SignInProviders::SignInProviders(SignInSettings settings, DevIdentityProvider* dev) : dev_(dev) {
    const std::pair<Provider*, ProviderSettings*> both[] = {{&google_, &settings.google},
                                                            {&facebook_, &settings.facebook}};
    for (auto [provider, given] : both) {
        provider->settings = *given;
        provider->dev = dev_ && given->clientId.empty();
        if (!provider->dev && !given->clientId.empty())
            provider->keys = std::make_unique<RemoteKeys>(given->issuer);
    }
    // The client id also makes Available answer true for a development-backed provider.
    if (google_.dev)
        google_.settings.clientId = "checkers-google-dev";
    if (facebook_.dev)
        facebook_.settings.clientId = "checkers-facebook-dev";
}

// Changes the settings without a lock, so it belongs before other threads call Verify or Handle.
void SignInProviders::SetServerUrl(const std::string& url) {
    if (!dev_)
        return;
    dev_->SetIssuer(url);
    for (auto* provider : {&google_, &facebook_})
        if (provider->dev)
            provider->settings.issuer = dev_->Issuer();
}

bool SignInProviders::Available(ProviderKind kind) const {
    return !Get(kind).settings.clientId.empty();
}

VerifiedIdentity SignInProviders::Verify(ProviderKind kind, const std::string& idToken,
                                         const std::string& nonce) {
    Provider& provider = Get(kind);
    // Must come before provider.keys is used, since that pointer is null for a provider that is
    // off.
    if (!Available(kind))
        throw TokenRefused(std::string(KindName(kind)) + " sign-in is not set up");
    // The lambdas refer to this object and its provider, and serve only during this call.
    KeyLookup keys =
        provider.dev
            ? KeyLookup([this](const std::string& kid) { return dev_->Find(kid); })
            : KeyLookup([&provider](const std::string& kid) { return provider.keys->Find(kid); });
    TokenExpectation expected;
    expected.issuer = provider.settings.issuer;
    expected.audience = provider.settings.clientId;
    expected.nonce = nonce;
    expected.now = http::Now();
    return VerifyIdToken(idToken, keys, expected);
}

http::Response SignInProviders::Handle(const http::Request& request) {
    if (request.method != "GET")
        return http::Response::Json(405, R"({"error":"use GET"})");
    // With no provider on, the answer is an empty object, not an error.
    json out = json::object();
    for (auto kind : {ProviderKind::Google, ProviderKind::Facebook}) {
        if (!Available(kind))
            continue;
        const auto& s = Get(kind).settings;
        json entry = {{"Issuer", s.issuer}, {"ClientId", s.clientId}, {"Scopes", s.scopes}};
        if (!s.clientSecret.empty())
            entry["ClientSecret"] = s.clientSecret;
        out[KindName(kind)] = entry;
    }
    return http::Response::Json(200, out.dump());
}

}  // namespace server::oidc
