#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/Event.h"
#include "engine/SceneSingleton.h"
#include "online/Versions.h"
#include "progression/FirebaseDatabase.h"

namespace online {

// The version gate: online play is open to app versions the operators still accept. Reads
// "meta/versions" once the database is ready, then follows its changes, and compares the app's
// own version with the lowest version allowed online and the newest published one. Results
// and changes are handled on the main thread. No retry: without a good read online play stays
// closed.
class OnlineService : public engine::Singleton<OnlineService> {
  public:
    static constexpr const char* DataPath = "meta/versions";

    void Start() override;
    void OnDestroy() override;

    bool IsValidForMultiplayer() const { return ValidVersion; }
    bool IsUpdateAvailable() const { return UpdateAvailable; }
    // The versions were read successfully once.
    bool IsInitialized() const { return Initialized; }
    int GetMajorVersion() const { return MajorVersion; }
    int GetMinorVersion() const { return MinorVersion; }
    int GetPatchVersion() const { return PatchVersion; }
    // The app's version text.
    const std::string& GetVersion() const { return AppVersion; }
    // 1 when the given version is above the app's, -1 when below, 0 when equal; none when
    // either is not a version text.
    std::optional<int> CompareVersion(const std::string& versionString) const;

    // Raised with true after every successful read or change, with false when the first read
    // fails.
    engine::Event<bool> OnMultiplayerValidation;

    // The app's version; the build's unless set before the object starts.
    std::string AppVersion = CHECKERS_VERSION;
    int MajorVersion = 0;
    int MinorVersion = 0;
    int PatchVersion = 0;
    bool ValidVersion = false;
    bool UpdateAvailable = false;
    bool Initialized = false;
    progression::FirebaseDatabase* DB = nullptr;
    // The versions read last.
    std::optional<Versions> Version;

  private:
    void OnDatabaseReady();
    void OnRead(const progression::DatabaseResult& result);
    void OnChange(const progression::DatabaseResult& result);
    void Validate();
    // Runs `handle` with the result on the main thread, while this service still exists.
    std::function<void(progression::DatabaseResult)> OnMainThread(
        void (OnlineService::*handle)(const progression::DatabaseResult&));

    bool appVersionValid_ = false;
    engine::Subscription databaseReady_;
    std::unique_ptr<progression::DatabaseListener> listener_;
};

}  // namespace online
