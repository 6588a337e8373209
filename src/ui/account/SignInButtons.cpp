/*
 * Connects the Google and Facebook buttons to their sign-in calls in the account service. Each
 * component subscribes to the button on its own object, and a click goes through a shared helper
 * that logs a warning when there is no service or the call throws.
 */
#include "ui/account/SignInButtons.h"

#include <exception>

#include "backend/AccountService.h"
#include "engine/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Button.h"

namespace ui {

namespace {

// Catches what start throws, so a refused sign-in ends as a log line and does not travel on into
// the click event.
template <typename Start>
void StartSignIn(const char* what, Start start) {
    if (!backend::AccountService::HasInstance()) {
        engine::Log::Warning(std::string(what) + " sign-in needs the backend, which is offline");
        return;
    }
    try {
        start(backend::AccountService::Instance());
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string(what) + " sign-in not started: " + e.what());
    }
}

// An object without a button gives an empty subscription: clicks do nothing, but the login method
// can still be called directly.
engine::Subscription OnOwnClick(engine::SceneObject& object, std::function<void()> action) {
    auto* button = object.GetComponent<engine::Button>();
    return button ? button->onClick.Subscribe(std::move(action)) : engine::Subscription{};
}

}  // namespace

void GoogleLogin::Start() {
    click_ = OnOwnClick(Object(), [this] { LoginToGoogle(); });
}

void GoogleLogin::LoginToGoogle() {
    StartSignIn("Google", [](backend::AccountService& account) { account.LoginGoogle(); });
}

void FacebookLogin::Start() {
    click_ = OnOwnClick(Object(), [this] { LoginToFacebook(); });
}

void FacebookLogin::LoginToFacebook() {
    StartSignIn("Facebook", [](backend::AccountService& account) { account.LoginFacebook(); });
}

}  // namespace ui
