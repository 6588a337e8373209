#include "app/ServiceAdapters.h"

#include <exception>

#include "backend/AccountService.h"
#include "engine/Log.h"

namespace app {

bool SessionAccount::IsLoggedIn() const {
    return account_.IsLoggedIn();
}

void SessionAccount::Login() {
    try {
        account_.Login();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[AccountService] ") + e.what());
    }
}

bool SessionAccount::AnyLinked() const {
    return account_.AnyLinked();
}

std::string SessionAccount::DisplayName() const {
    return account_.GetDisplayName().value_or("");
}

engine::Event<bool>& SessionAccount::OnLogin() {
    return account_.OnLogin;
}

}  // namespace app
