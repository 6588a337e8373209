#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/Event.h"
#include "platform/SdkSettings.h"
#include "platform/Sdks.h"
#include "session/SessionServices.h"

namespace platform {

// Starts the outside SDKs in the order the loading sequence calls them, reports the online
// database's readiness, drives the advert SDK's consent handling and sends the analytics
// events. Analytics go out only with the player's consent. Main thread only.
class SDKManager final : public session::SdkManager, private AATKitListener {
  public:
    static constexpr const char* BANNER = "Checkers_Banner";
    static constexpr const char* INTERSTITIAL = "Checkers_Fullscreen";
    static constexpr const char* VIDEO = "Checkers_Video";
    // 1 when the player agreed, 0 when the player declined; missing until asked.
    static constexpr const char* kConsentKey = "AATKitConsentDialog";
    static constexpr const char* kReceiver = "SDKManager";

    // The database SDK finished its dependency check; raised on the main thread.
    static inline engine::Event<> OnFirebaseInit;

    // `loadMainMenu` is the step after the advert start-up; `online` tells whether the network
    // is reachable.
    SDKManager(Sdks sdks, SdkSettings settings, std::function<void()> loadMainMenu,
               std::function<bool()> online);

    void InitMobileUtilities() override {}
    void InitFirebase() override;
    void InitAppsflyer() override;
    bool FacebookInitialized() const override;
    void InitFacebook(std::function<void(bool ok)> done) override;
    void FacebookActivateApp() override;
    void InitGameService() override;
    void InitAATKit() override;
    bool ShowInterstitial() override;
    // No full-screen advert is ever shown, so none is pending.
    bool ResultInterstitialDone() const override { return true; }
    void ShowBanner() override;
    void HideBanner() override;
    void LogGameEvent(const std::string& sdkEvent, int difficulty,
                      session::GameSetup setup) override;
    void LogGenericEvent(const std::string& sdkEvent) override;
    void LogProfileEvent(const std::string& sdkEvent, const std::string& suffix) override;
    void LogTimeTracking(const std::string& sdkEvent) override;

    // The stored choice; none until the player answered.
    static std::optional<bool> ConsentChoice();
    // Asks the player again (the settings screen's entry).
    void ChangeConsent();
    // Raised with the player's answer once the consent handling completed.
    engine::Event<bool> OnConsentChanged;

    bool ConsentShown = false;
    bool InterstitialShown = false;
    bool IsBannerShown = false;

  private:
    void OnNoAd(const std::string& placement) override;
    void OnManagedConsentNeedsUserInterface() override;
    void OnManagedConsentCompletion() override;
    void SendBoth(const std::string& name, const nlohmann::json& parameters,
                  const std::map<std::string, std::string>& values);
    AATKitConfiguration Configuration() const;

    Sdks sdks_;
    SdkSettings settings_;
    std::function<void()> loadMainMenu_;
    std::function<bool()> online_;
};

}  // namespace platform
