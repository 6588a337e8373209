#pragma once

#include <string>

#include "session/SessionServices.h"

namespace backend {
class AccountService;
}

namespace app {

// The session's view of the backend account service.
class SessionAccount final : public session::AccountService {
  public:
    explicit SessionAccount(backend::AccountService& account) : account_(account) {}

    bool IsLoggedIn() const override;
    // The device login; a refused start (already logged in, a request running) is logged, not
    // thrown into the start-up, which then waits for the answer of the login already made.
    void Login() override;
    bool AnyLinked() const override;
    std::string DisplayName() const override;
    engine::Event<bool>& OnLogin() override;

  private:
    backend::AccountService& account_;
};

}  // namespace app
