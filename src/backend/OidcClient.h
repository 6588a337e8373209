#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/net/HttpClient.h"

namespace backend {

// An OpenID Connect provider as the server announces it.
struct OidcProvider {
    std::string Issuer;
    std::string ClientId;
    std::string ClientSecret;  // installed-app secret some providers want; often empty
    std::string Scopes = "openid";
};

// How a sign-in ended. Error is a short text for the log and never holds a token or code;
// RawResult is the token endpoint's answer for the caller's eyes only.
struct OidcResult {
    bool Cancelled = false;  // the player gave up or the browser never came back
    std::string Error;       // empty on success
    std::string IdToken;
    std::string Nonce;
    std::string RawResult;
};

// The sign-in of desktop programs (RFC 8252): authorization code with PKCE (S256) through the
// system browser and a loopback redirect on 127.0.0.1, then the code is exchanged for the ID
// token. One sign-in at a time. Main thread only; the result comes on the HTTP client's
// dispatcher. Destroying the client drops a running sign-in without calling its handler.
class OidcClient {
  public:
    // Shows the page to the player; false when no browser could be started. Tests and
    // headless runs pass their own.
    using BrowserStep = std::function<bool(const std::string& url)>;
    using Done = std::function<void(OidcResult)>;

    OidcClient(engine::HttpClient& http, BrowserStep browser,
               std::chrono::seconds wait = std::chrono::seconds(300));
    ~OidcClient();

    void SignIn(const OidcProvider& provider, Done done);
    bool Busy() const { return flow_ != nullptr; }

  private:
    struct Flow;
    void Discovered(const std::shared_ptr<Flow>& flow, const engine::HttpResponse& response);
    void Redirected(const std::shared_ptr<Flow>& flow, const std::map<std::string, std::string>& q);
    void Exchanged(const std::shared_ptr<Flow>& flow, const engine::HttpResponse& response);
    void Finish(const std::shared_ptr<Flow>& flow, OidcResult result);

    engine::HttpClient& http_;
    BrowserStep browser_;
    std::chrono::seconds wait_;
    std::shared_ptr<Flow> flow_;
};

}  // namespace backend
