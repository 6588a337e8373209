#include "app/PlatformServices.h"

#include "engine/Runtime.h"
#include "engine/net/HttpClient.h"
#include "engine/net/Net.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UiEvents.h"
#include "platform/AnalyticsDriver.h"
#include "platform/AnalyticsUploader.h"
#include "platform/ConsentDialog.h"
#include "platform/SDKManager.h"
#include "platform/StandInSdks.h"
#include "session/GameController.h"
#include "session/SessionServices.h"

namespace app {
namespace {

// The settings screen's entry asks for the consent again.
constexpr const char* kConsentEntryEvent = "OpenConsentDialog";

// Only the analytics entry is tied to the uploader, by reference, so the uploader must exist
// before this is called.
platform::Sdks StandIns(platform::AnalyticsUploader& uploader, bool hasServer, bool askAtStart) {
    platform::Sdks sdks;
    sdks.firebase = std::make_unique<platform::StandInFirebaseApp>();
    sdks.analytics = std::make_unique<platform::UploadedAnalytics>(uploader);
    sdks.appsFlyer = std::make_unique<platform::StandInAppsFlyer>();
    sdks.facebook = std::make_unique<platform::StandInFacebookApp>();
    // The answer is fixed by value when the set is built: Play Games reports true exactly when a
    // server URL was given.
    sdks.playGames =
        std::make_unique<platform::StandInPlayGames>([hasServer] { return hasServer; });
    sdks.aatKit = std::make_unique<platform::StandInAATKit>(
        platform::ShowConsentDialog, platform::SDKManager::ConsentChoice(), askAtStart);
    return sdks;
}

}  // namespace

// A run with a window asks for consent at the start; a headless one does so only with askConsent
// set.
PlatformServices::PlatformServices(const Options& options)
    : dataDir_(options.dataDir),
      assetsDir_(options.assetsDir),
      askConsentAtStart_(!options.headless || options.askConsent) {}

// Defined here because the header only forward-declares AnalyticsUploader, and unique_ptr needs
// the complete type to delete it.
PlatformServices::~PlatformServices() = default;

void PlatformServices::Plug(engine::SceneObject& object, session::SessionServices& services,
                            const std::string& serverUrl, std::function<std::string()> ticket) {
    platform::UploadSettings upload;
    upload.serverUrl = serverUrl;
    upload.ticket = std::move(ticket);
    uploader_ = std::make_unique<platform::AnalyticsUploader>(dataDir_, std::move(upload),
                                                              engine::HttpClient::Shared());
    object.AddComponent<platform::AnalyticsDriver>(*uploader_);
    auto sdk = std::make_unique<platform::SDKManager>(
        StandIns(*uploader_, !serverUrl.empty(), askConsentAtStart_),
        platform::SdkSettings::Load(assetsDir_ / "Settings" / "Sdk.json"),
        [] {
            // The controller is looked up when the callback runs, not when it is made; without one
            // the menu is not loaded.
            if (session::GameController* controller = session::GameController::Instance())
                controller->LoadState(session::GameController::States::MainMenu);
        },
        [] { return engine::Net::Get().Reachable(); });
    // The raw pointer is taken before the manager is moved into services, because the consent
    // listener below still needs it. The move changes the owner, not the address.
    platform::SDKManager* manager = sdk.get();
    subscriptions_.push_back(manager->OnConsentChanged.Subscribe([this](bool agreed) {
        if (!agreed)
            uploader_->Discard();
    }));
    subscriptions_.push_back(engine::Runtime::Current().GetUiEvents().Listen(
        kConsentEntryEvent, [manager] { manager->ChangeConsent(); }));
    services.sdk = std::move(sdk);
}

}  // namespace app
