// The start-up behind the loading screen: network test, then login and the outside SDKs, or
// straight to the main menu when offline.
#include "engine/Log.h"
#include "session/GameMode.h"

namespace session {
namespace {

constexpr double kPingPollSeconds = 0.15;
constexpr int kPingMaxFails = 10;
constexpr double kOfflinePauseSeconds = 0.5;
constexpr float kLoginWaitSeconds = 5.0f;

}  // namespace

void GameMode::PlayFabLoginResult(bool /*success*/) {
    // Any answer ends the wait for the login.
    PlayFabLoginTime = kLoginWaitSeconds;
}

engine::Routine GameMode::StartupSequence() {
    engine::Log::Info("Start Ping-Test");
    services_.network->StartPing();
    int fails = -1;
    while (!services_.network->PingDone()) {
        if (++fails >= kPingMaxFails)
            break;
        co_await engine::WaitSeconds{kPingPollSeconds};
    }
    engine::Log::Info("Ping Result: " + std::to_string(fails) +
                      " Fails, Time: " + std::to_string(services_.network->PingTime()));
    services_.sdk->InitMobileUtilities();

    if (fails >= kPingMaxFails || !services_.network->Reachable()) {
        engine::Log::Info("SKIPPING");
        co_await engine::WaitSeconds{kOfflinePauseSeconds};
        if (GameControl)
            GameControl->LoadState(States::MainMenu);
        co_return;
    }

    engine::Log::Info("LOADING");
    AccountService& account = *services_.account;
    SdkManager& sdk = *services_.sdk;
    PlayFabLoginTime = 0.0f;
    loginDuringStartup_ =
        account.OnLogin().Subscribe([this](bool success) { PlayFabLoginResult(success); });
    account.Login();
    sdk.InitFirebase();
    engine::Log::Info("Load Appsfyler");
    sdk.InitAppsflyer();
    engine::Log::Info("Load Facebook SDK");
    if (sdk.FacebookInitialized()) {
        sdk.FacebookActivateApp();
    } else {
        sdk.InitFacebook([this](bool ok) {
            if (ok)
                services_.sdk->FacebookActivateApp();
            else
                engine::Log::Error("Facebook failed to init");
        });
    }
    engine::Log::Info("Load GooglePlay");
    sdk.InitGameService();

    engine::Log::Info("Load AATKit");
    // Services are looked up again after each wait: they may have been replaced meanwhile.
    co_await engine::WaitUntil{
        [this] { return services_.account->IsLoggedIn() || PlayFabLoginTime > kLoginWaitSeconds; }};
    PlayFabLoginTime = -1.0f;
    loginDuringStartup_.Reset();
    services_.sdk->InitAATKit();
    if (!services_.network->Reachable() && GameControl)
        GameControl->LoadState(States::MainMenu);
}

}  // namespace session
