/*
 * Passes the start-up and event calls of the game on to the outside SDKs and keeps the player's
 * consent between them. The advert SDK reports to this object as its listener; when its consent
 * handling completes, the answer is written to the preference store, and the event methods read it
 * back from there before they send. The start-up continues to the main menu through OnNoAd, which
 * InitAATKit calls itself.
 */
#include "platform/SDKManager.h"

#include "engine/Dispatcher.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "platform/AnalyticsNames.h"
#include "rules/RuleSet.h"

namespace platform {
namespace {

const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}

}  // namespace

const char* DependencyStatusName(DependencyStatus status) {
    // There is no default case, so a compiler that checks switches can point out a new status
    // without a name. UnavailableOther and values outside the enum share the return at the end.
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdaterequired:
            return "UnavailableUpdaterequired";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther:
            break;
    }
    return "UnavailableOther";
}

SDKManager::SDKManager(Sdks sdks, SdkSettings settings, std::function<void()> loadMainMenu,
                       std::function<bool()> online)
    : sdks_(std::move(sdks)),
      settings_(std::move(settings)),
      loadMainMenu_(std::move(loadMainMenu)),
      online_(std::move(online)) {}

void SDKManager::InitFirebase() {
    // The check completes on a thread of the SDK; the game's state is the main thread's.
    sdks_.firebase->CheckAndFixDependenciesAsync([](DependencyStatus status) {
        // The posted task captures only the status: OnFirebaseInit is static, so nothing here
        // depends on the manager still existing.
        engine::Dispatcher::Main().Post([status] {
            if (status != DependencyStatus::Available)
                engine::Log::Error(std::string("Could not resolve all Firebase dependencies: ") +
                                   DependencyStatusName(status));
            // Raised after a failed check too, so listeners learn that the check is over, not that
            // the database is available.
            OnFirebaseInit.Raise();
        });
    });
}

void SDKManager::InitAppsflyer() {
    sdks_.appsFlyer->InitSDK(settings_.appsFlyerDevKey, settings_.appId);
    sdks_.appsFlyer->StartSDK();
}

bool SDKManager::FacebookInitialized() const {
    return sdks_.facebook->IsInitialized();
}

void SDKManager::InitFacebook(std::function<void(bool ok)> done) {
    sdks_.facebook->Init(std::move(done));
}

void SDKManager::FacebookActivateApp() {
    sdks_.facebook->ActivateApp();
}

void SDKManager::InitGameService() {
    // In order: the scope, requestServerAuthCode on and forceRefresh off.
    sdks_.playGames->Configure({"profile", true, false});
    sdks_.playGames->Activate();
    sdks_.playGames->Authenticate([](bool signedIn) {
        engine::Log::Info(std::string("[SDK Manager] GooglePlay sign in: ") + TrueFalse(signedIn));
    });
}

AATKitConfiguration SDKManager::Configuration() const {
    AATKitConfiguration configuration;
    // Goes through DebugShake() instead of the field, so that a release build cannot turn it on.
    configuration.UseDebugShake = settings_.DebugShake();
    configuration.TestModeAccountId = settings_.aatKitTestAccountId;
    configuration.Consent.Type = AATKitConsent::ConsentTypes::ManagedCMPGoogle;
    return configuration;
}

void SDKManager::InitAATKit() {
    // The SDK gets a reference to this object as its listener, so the manager has to stay at the
    // same address while the SDK may call back.
    sdks_.aatKit->Init(kReceiver, Configuration(), *this);
    sdks_.aatKit->CreatePlacement(BANNER, PlacementSize::Banner320x53);
    sdks_.aatKit->CreatePlacement(INTERSTITIAL, PlacementSize::Fullscreen);
    sdks_.aatKit->CreatePlacement(VIDEO, PlacementSize::Rewarded);
    // No full-screen advert is shown: the start-up goes on as without one.
    OnNoAd(INTERSTITIAL);
}

void SDKManager::OnNoAd(const std::string& placement) {
    engine::Log::Info("[SDK Manager: AAKIT] Failed to load - " + placement);
    // A failed banner or video is only logged. For the full-screen placement the flag lets the
    // main menu load once: the call from InitAATKit sets it, and a later report for the same
    // placement stops here.
    if (placement != INTERSTITIAL || InterstitialShown)
        return;
    // Set before the call, so a report that arrives while the menu is loading cannot load it
    // again. It marks this start-up step as done, not that an advert was seen.
    InterstitialShown = true;
    if (loadMainMenu_)
        loadMainMenu_();
}

void SDKManager::OnManagedConsentNeedsUserInterface() {
    engine::Log::Info("[SDK Manager: AAKIT] Show required consent dialog");
    ConsentShown = true;
    sdks_.aatKit->ShowConsentDialogIfNeeded();
}

void SDKManager::OnManagedConsentCompletion() {
    engine::Log::Info(std::string("[SDK Manager: AAKIT] Consent done - ") +
                      TrueFalse(ConsentShown));
    // Completion without agreement gives false, which is stored as 0 and from then on counts as
    // declined, not as unasked.
    const bool agreed = sdks_.aatKit->ConsentObtained();
    engine::PreferenceStore::Get().SetInt(kConsentKey, agreed ? 1 : 0);
    engine::PreferenceStore::Get().Save();
    // Raised after the choice is stored, so a listener that calls ConsentChoice already sees the
    // new answer.
    OnConsentChanged.Raise(agreed);
}

std::optional<bool> SDKManager::ConsentChoice() {
    const engine::PreferenceStore& prefs = engine::PreferenceStore::Get();
    // A missing key has to stay distinct from a stored 0: the first means the player was never
    // asked, the second that the player declined.
    if (!prefs.HasKey(kConsentKey))
        return std::nullopt;
    return prefs.GetInt(kConsentKey) == 1;
}

void SDKManager::ChangeConsent() {
    ConsentShown = true;
    // With this object as the listener, the new answer arrives in OnManagedConsentCompletion and
    // replaces the stored one.
    sdks_.aatKit->EditConsent(*this);
}

bool SDKManager::ShowInterstitial() {
    return false;
}

void SDKManager::ShowBanner() {
    // An unset `online_` counts as offline.
    if (IsBannerShown || !online_ || !online_())
        return;
    IsBannerShown = true;
}

void SDKManager::HideBanner() {
    // IsBannerShown is set only by ShowBanner here, so hiding twice, or before any banner, does
    // not reach the SDK.
    if (!IsBannerShown)
        return;
    IsBannerShown = false;
    sdks_.aatKit->StopPlacementAutoReload(BANNER);
    sdks_.aatKit->RemovePlacementFromView(BANNER);
}

void SDKManager::SendBoth(const std::string& name, const nlohmann::json& parameters,
                          const std::map<std::string, std::string>& values) {
    // An optional without a value also differs from true, so nothing is sent while the player is
    // unasked or has declined.
    if (ConsentChoice() != true)
        return;
    sdks_.analytics->LogEvent(name, parameters);
    sdks_.appsFlyer->SendEvent(name, values);
}

void SDKManager::LogGameEvent(const std::string& sdkEvent, int difficulty,
                              session::GameSetup setup) {
    const std::string name =
        GameEventName(sdkEvent, difficulty, setup, rules::RulesData::Instance().activeRuleSet);
    // The same value goes out in two forms, since the AppsFlyer interface takes only strings: a
    // difficulty of 3 becomes the number 3 in the JSON and "3" in the map.
    SendBoth(name, {{"difficulty", difficulty}}, {{"difficulty", std::to_string(difficulty)}});
    // This line is written whatever the consent, and shows the short event name, not the full one
    // built above.
    engine::Log::Info("[SDK Manager] logged: " + sdkEvent + " with " + std::to_string(difficulty) +
                      "; gamesetup: " + session::GameSetupName(setup));
}

void SDKManager::LogGenericEvent(const std::string& sdkEvent) {
    SendBoth(sdkEvent, nlohmann::json::object(), {});
    engine::Log::Info("[SDK Manager] logged generic: " + sdkEvent);
}

void SDKManager::LogTimeTracking(const std::string& sdkEvent) {
    SendBoth(sdkEvent, nlohmann::json::object(), {});
    engine::Log::Info("[SDK Manager] logged: " + sdkEvent);
}

void SDKManager::LogProfileEvent(const std::string& sdkEvent, const std::string& suffix) {
    // Profile events go to the analytics SDK alone, so they bypass SendBoth and need their own
    // consent check.
    if (ConsentChoice() == true)
        sdks_.analytics->LogEvent(ProfileEventName(sdkEvent, suffix), nlohmann::json::object());
}

}  // namespace platform
