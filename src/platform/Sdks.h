#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/AATKitConfiguration.h"

// The outside SDKs the start-up drives, each behind its own interface: the game ships its own
// stand-ins (StandInSdks.h), and a real SDK can take a stand-in's place without the start-up
// changing.
namespace platform {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdaterequired,
    UnavailableUpdating,
    UnavailableOther
};
const char* DependencyStatusName(DependencyStatus status);

// The online database's SDK: its dependency check completes on a thread of its own.
class FirebaseApp {
  public:
    virtual ~FirebaseApp() = default;
    virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) = 0;
};

// Analytics events with their parameters (a flat JSON object).
class FirebaseAnalytics {
  public:
    virtual ~FirebaseAnalytics() = default;
    virtual void LogEvent(const std::string& name, const nlohmann::json& parameters) = 0;
};

class AppsFlyer {
  public:
    virtual ~AppsFlyer() = default;
    virtual void InitSDK(const std::string& devKey, const std::string& appId) = 0;
    virtual void StartSDK() = 0;
    virtual void SendEvent(const std::string& name,
                           const std::map<std::string, std::string>& values) = 0;
};

class FacebookApp {
  public:
    virtual ~FacebookApp() = default;
    virtual bool IsInitialized() const = 0;
    virtual void Init(std::function<void(bool ok)> done) = 0;
    virtual void ActivateApp() = 0;
};

struct PlayGamesConfiguration {
    std::string scope;
    bool requestServerAuthCode = false;
    bool forceRefresh = false;
};

class PlayGamesPlatform {
  public:
    virtual ~PlayGamesPlatform() = default;
    virtual void Configure(const PlayGamesConfiguration& configuration) = 0;
    virtual void Activate() = 0;
    virtual void Authenticate(std::function<void(bool signedIn)> done) = 0;
};

// What the advert SDK calls back on the main thread.
class AATKitListener {
  public:
    virtual ~AATKitListener() = default;
    virtual void OnNoAd(const std::string& placement) = 0;
    virtual void OnManagedConsentNeedsUserInterface() = 0;
    virtual void OnManagedConsentCompletion() = 0;
};

class AATKit {
  public:
    virtual ~AATKit() = default;
    virtual void Init(const std::string& receiver, const AATKitConfiguration& configuration,
                      AATKitListener& listener) = 0;
    virtual void CreatePlacement(const std::string& name, PlacementSize size) = 0;
    virtual void ShowConsentDialogIfNeeded() = 0;
    // Opens the consent dialog whatever was chosen before, also before Init; the answer goes
    // to `listener`.
    virtual void EditConsent(AATKitListener& listener) = 0;
    // The player's answer; false until the player agreed.
    virtual bool ConsentObtained() const = 0;
    virtual void StopPlacementAutoReload(const std::string& name) = 0;
    virtual void RemovePlacementFromView(const std::string& name) = 0;
};

// The SDKs of a run; every member is set.
struct Sdks {
    std::unique_ptr<FirebaseApp> firebase;
    std::unique_ptr<FirebaseAnalytics> analytics;
    std::unique_ptr<AppsFlyer> appsFlyer;
    std::unique_ptr<FacebookApp> facebook;
    std::unique_ptr<PlayGamesPlatform> playGames;
    std::unique_ptr<AATKit> aatKit;
};

}  // namespace platform
