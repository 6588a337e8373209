#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "oidc/Jose.h"

namespace server::oidc {

// Why a token was not accepted; the text names the failed check, never the token.
struct TokenRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a token must carry to be accepted.
struct TokenExpectation {
    std::string issuer;
    std::string audience;      // the client id the provider issued the token for
    std::string nonce;         // the one the client put into its sign-in request
    std::int64_t now = 0;      // Unix seconds
    std::int64_t leeway = 60;  // clock difference allowed, seconds
};

// The identity an accepted token names.
struct VerifiedIdentity {
    std::string subject;  // the provider's stable id of the person
    std::string name;
    std::string email;
};

// The signing key with this key id, or null when the provider has none.
using KeyLookup = std::function<Key(const std::string& kid)>;

// Checks an OpenID Connect ID token: RS256 signature by one of the provider's keys, issuer,
// audience, expiry, issue time and nonce. Throws TokenRefused.
VerifiedIdentity VerifyIdToken(const std::string& token, const KeyLookup& keys,
                               const TokenExpectation& expected);

}  // namespace server::oidc
