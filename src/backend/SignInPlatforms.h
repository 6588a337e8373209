#pragma once

#include <functional>
#include <string>
#include <vector>

namespace backend {

// What a Google or Facebook sign-in hands the backend: the provider's signed ID token and the
// nonce the sign-in asked it to carry (the server checks both).
struct ThirdPartyCredential {
    std::string Token;
    std::string Nonce;
};

// The Google sign-in platform as the account service uses it.
class GoogleSignIn {
  public:
    virtual ~GoogleSignIn() = default;
    virtual bool IsAuthenticated() const = 0;
    // Calls back with the success flag, on the main thread.
    virtual void Authenticate(std::function<void(bool)> done) = 0;
    virtual ThirdPartyCredential GetServerAuthCode() const = 0;
};

struct FacebookLoginResult {
    std::string Error;  // empty on success
    bool Cancelled = false;
    std::string RawResult;  // may hold tokens: never logged
};

// The Facebook platform as the account service uses it.
class FacebookSdk {
  public:
    virtual ~FacebookSdk() = default;
    virtual bool IsInitialized() const = 0;
    // Calls back once, on the main thread.
    virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                          std::function<void(const FacebookLoginResult&)> done) = 0;
    virtual ThirdPartyCredential CurrentAccessToken() const = 0;
};

}  // namespace backend
