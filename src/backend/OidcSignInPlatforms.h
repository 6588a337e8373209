#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backend/OidcClient.h"
#include "backend/SignInPlatforms.h"

namespace backend {

// Google and Facebook sign-in through one OpenID Connect client. The providers (issuer, client
// id, scopes) are the ones the game's server announces at "/signin/providers", so the operator
// sets them up in one place. Main thread only.
class OidcSignInPlatforms {
  public:
    OidcSignInPlatforms(std::string serverUrl, engine::HttpClient& http,
                        OidcClient::BrowserStep browser);
    ~OidcSignInPlatforms();

    // Asks the server for its providers; `done` (optional) runs once the answer is in.
    void Load(std::function<void()> done = nullptr);
    bool Loaded() const { return loaded_; }

    GoogleSignIn& Google();
    FacebookSdk& Facebook();

  private:
    class Platform;
    engine::HttpClient& http_;
    std::string serverUrl_;
    OidcClient client_;
    bool loaded_ = false;
    std::unique_ptr<Platform> google_, facebook_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // gone with this object
};

}  // namespace backend
