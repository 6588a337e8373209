#pragma once

#include <functional>
#include <optional>

#include "platform/Sdks.h"

// The game's own stand-ins for the outside SDKs: each does the least the start-up relies on.
namespace platform {

class AnalyticsUploader;

// The dependency check finds everything and answers at once. (The real SDK answers from a
// thread of its own; the manager hands the answer to the main thread either way, behind
// anything already posted there, so the database is ready before the login's answer.)
class StandInFirebaseApp final : public FirebaseApp {
  public:
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override {
        done(DependencyStatus::Available);
    }
};

// Analytics events go to the uploader: kept on disk and sent to the game's server.
class UploadedAnalytics final : public FirebaseAnalytics {
  public:
    explicit UploadedAnalytics(AnalyticsUploader& uploader) : uploader_(uploader) {}
    void LogEvent(const std::string& name, const nlohmann::json& parameters) override;

  private:
    AnalyticsUploader& uploader_;
};

// A second analytics service adds nothing here: its events are those of UploadedAnalytics.
class StandInAppsFlyer final : public AppsFlyer {
  public:
    void InitSDK(const std::string&, const std::string&) override {}
    void StartSDK() override {}
    void SendEvent(const std::string&, const std::map<std::string, std::string>&) override {}
};

class StandInFacebookApp final : public FacebookApp {
  public:
    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void(bool ok)> done) override;
    void ActivateApp() override {}

  private:
    bool initialized_ = false;
};

// The platform's game services are the game server's: signed in when the account is.
class StandInPlayGames final : public PlayGamesPlatform {
  public:
    explicit StandInPlayGames(std::function<bool()> signedIn) : signedIn_(std::move(signedIn)) {}
    void Configure(const PlayGamesConfiguration&) override {}
    void Activate() override {}
    void Authenticate(std::function<void(bool signedIn)> done) override;

  private:
    std::function<bool()> signedIn_;
};

// Shows the consent dialog; `answered` gets the player's choice.
using ConsentPrompt = std::function<void(std::function<void(bool agreed)> answered)>;

// No advert is ever shown; the consent is the game's own dialog. A stored answer completes the
// consent at start-up at once; without one the dialog is shown when `askAtStart` (a run with
// nobody to answer leaves the question open).
class StandInAATKit final : public AATKit {
  public:
    StandInAATKit(ConsentPrompt prompt, std::optional<bool> stored, bool askAtStart);
    void Init(const std::string& receiver, const AATKitConfiguration& configuration,
              AATKitListener& listener) override;
    void CreatePlacement(const std::string&, PlacementSize) override {}
    void ShowConsentDialogIfNeeded() override;
    void EditConsent(AATKitListener& listener) override;
    bool ConsentObtained() const override { return obtained_.value_or(false); }
    void StopPlacementAutoReload(const std::string&) override {}
    void RemovePlacementFromView(const std::string&) override {}

  private:
    void Ask(AATKitListener& listener);

    ConsentPrompt prompt_;
    std::optional<bool> obtained_;
    bool askAtStart_;
    AATKitListener* listener_ = nullptr;
};

}  // namespace platform
