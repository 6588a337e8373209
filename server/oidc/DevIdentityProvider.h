#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "http/Message.h"
#include "oidc/Jose.h"

namespace server::oidc {

// A small OpenID Connect provider for development and tests, mounted under "/dev-idp/": a
// discovery document, an authorization page where a test identity is chosen, a token endpoint
// (authorization code with PKCE S256 only) and its public keys. Its signing key lives in the data
// directory (created 0600). The server serves it only when asked to; see docs/operations.md.
class DevIdentityProvider : public http::Handler {
  public:
    static constexpr const char* kPrefix = "/dev-idp";
    static constexpr const char* kKeyFile = "dev-idp-key.pem";

    // Reads the key, or makes and stores one; throws std::runtime_error when neither works.
    DevIdentityProvider(const std::filesystem::path& dataDir, std::vector<std::string> clientIds);

    // The issuer is the server's own address, known once it listens.
    void SetIssuer(const std::string& serverUrl) { issuer_ = serverUrl + kPrefix; }
    const std::string& Issuer() const { return issuer_; }
    // The signing key with this id, or null.
    Key Find(const std::string& kid) const;

    http::Response Handle(const http::Request& request) override;

  private:
    struct Pending {
        std::string clientId, redirectUri, state, nonce, challenge, subject;
        std::int64_t expires = 0;
    };

    http::Response Discovery() const;
    http::Response Authorize(const http::Request& request);
    http::Response Choose(const http::Request& request);
    http::Response Token(const http::Request& request);
    // Stores under a new random id, refusing when too many are waiting.
    bool Remember(std::map<std::string, Pending>& into, Pending pending, std::string& id);

    Key key_;
    std::string kid_;
    std::string issuer_;
    std::vector<std::string> clientIds_;
    std::mutex mutex_;
    std::map<std::string, Pending> requests_;  // authorization pages shown, by request id
    std::map<std::string, Pending> codes_;     // codes handed out, not yet redeemed
};

}  // namespace server::oidc
