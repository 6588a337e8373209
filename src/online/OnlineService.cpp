/*
 * Reads the accepted and published versions once the database is ready, compares them with the
 * app's own and raises the outcome. Control runs from Start to OnDatabaseReady, then OnRead, which
 * opens the listener that feeds OnChange. Both result handlers are posted to the main thread, so
 * the flags change there. Validate runs before the event is raised, and listeners therefore read
 * flags that match it.
 */
#include "online/OnlineService.h"

#include <utility>

#include "engine/Dispatcher.h"
#include "engine/Log.h"
#include "progression/FirebaseConnector.h"
#include "progression/FirebaseDatabase.h"

namespace online {

using progression::DatabaseResult;

void OnlineService::Start() {
    // A version text that does not parse leaves the numbers at 0 and appVersionValid_ false, which
    // CompareVersion checks so that 0.0.0 is never compared.
    if (auto own = ParseVersion(AppVersion)) {
        MajorVersion = own->Major;
        MinorVersion = own->Minor;
        PatchVersion = own->Patch;
        appVersionValid_ = true;
    }
    auto& connector = progression::FirebaseConnector::Instance();
    if (connector.IsInited()) {
        OnDatabaseReady();
        return;
    }
    databaseReady_ = connector.OnInit.Subscribe([this] { OnDatabaseReady(); });
}

void OnlineService::OnDestroy() {
    databaseReady_.Reset();
    listener_.reset();
}

std::function<void(DatabaseResult)> OnlineService::OnMainThread(
    void (OnlineService::*handle)(const DatabaseResult&)) {
    // The lambda holds a handle, not this, because the answer may arrive after the service is
    // gone; Get is then null and the result is dropped.
    return [self = Handle<OnlineService>(), handle](DatabaseResult result) {
        // The database client may answer on any thread; the state is the main thread's.
        engine::Dispatcher::Main().Post([self, handle, result = std::move(result)] {
            if (OnlineService* service = self.Get())
                (service->*handle)(result);
        });
    };
}

void OnlineService::OnDatabaseReady() {
    // The versions are read once per run; a second start of the database changes nothing.
    databaseReady_.Reset();
    if (DB)
        return;
    DB = &progression::FirebaseConnector::Instance().Database();
    DB->Read(DataPath, {}, OnMainThread(&OnlineService::OnRead));
}

void OnlineService::OnRead(const DatabaseResult& result) {
    if (!result.Ok) {
        engine::Log::Error(result.Error.empty() ? "Uncompleted task end" : result.Error);
        OnMultiplayerValidation.Raise(false);
        return;
    }
    if (!result.Value.is_object() || result.Value.empty()) {
        engine::Log::Warning("version request end with empty");
        OnMultiplayerValidation.Raise(false);
        return;
    }
    auto versions = Versions::FromValue(result.Value);
    if (!versions) {
        OnMultiplayerValidation.Raise(false);
        return;
    }
    Version = std::move(versions);
    // Version is already stored at this point, so OnChange can recognise the listener's first
    // value as the one just read.
    listener_ = DB->Listen(DataPath, OnMainThread(&OnlineService::OnChange));
    Validate();
    Initialized = true;
    OnMultiplayerValidation.Raise(true);
}

void OnlineService::OnChange(const DatabaseResult& result) {
    // An error or an unreadable value leaves the last good versions and flags in force.
    if (!result.Ok) {
        engine::Log::Error(result.Error);
        return;
    }
    auto versions = Versions::FromValue(result.Value);
    // The stream starts with the value just read: only a different one is a change.
    if (!versions || versions == Version)
        return;
    Version = std::move(versions);
    Validate();
    OnMultiplayerValidation.Raise(true);
}

std::optional<int> OnlineService::CompareVersion(const std::string& versionString) const {
    auto other = ParseVersion(versionString);
    if (!other || !appVersionValid_)
        return std::nullopt;
    const VersionNumber own{MajorVersion, MinorVersion, PatchVersion};
    // With the app at 1.4.2, "1.5.0" gives 1 and "1.4.0" gives -1.
    return *other > own ? 1 : *other < own ? -1 : 0;
}

void OnlineService::Validate() {
    engine::Log::Info("Validate versions: " + Version->ToString());
    // An app whose own version does not read is never let online.
    const auto multiplayer = CompareVersion(Version->Multiplayer);
    const auto available = CompareVersion(Version->Available);
    // The app may equal or exceed the required version: app 1.4.2 against 1.4.0 compares as -1 and
    // passes. A version that does not parse leaves both flags false.
    ValidVersion = multiplayer && *multiplayer <= 0;
    UpdateAvailable = available && *available > 0;
}

}  // namespace online
