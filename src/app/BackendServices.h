#pragma once

#include <memory>
#include <string>

#include "app/EmbeddedServer.h"
#include "app/FriendAdapters.h"
#include "app/Options.h"
#include "app/PlatformServices.h"
#include "app/ProgressionServices.h"
#include "engine/Event.h"

namespace backend {
class AccountDialogs;
class DeviceIdProvider;
class FrameTimers;
class HttpPlayFabApi;
class OidcSignInPlatforms;
}  // namespace backend
namespace engine {
class SceneObject;
}
namespace rules {
class MatchLink;
}
namespace session {
struct SessionServices;
}

namespace app {

// The backend of the run: the server named by --server, else the embedded one. Connects the
// ping test, the title-service client, the command queue and the account service to it. A
// server that cannot start leaves everything unconnected: the game runs offline.
class BackendServices {
  public:
    explicit BackendServices(const Options& options);
    ~BackendServices();  // uninstalls the services, then stops the embedded server
    BackendServices(const BackendServices&) = delete;
    BackendServices& operator=(const BackendServices&) = delete;

    bool Connected() const { return api_ != nullptr; }
    // The backend's address; empty when offline.
    const std::string& ServerUrl() const { return serverUrl_; }
    // A matchmaking search, an online match or the friend list refresh is in progress.
    bool OnlineBusy() const;

    // Drives the command queue's clock from `object`'s frames (an object that lives for the
    // whole run) and hands the session the real services. Nothing without a backend.
    void Plug(engine::SceneObject& object, session::SessionServices& services);

  private:
    void StartSignIn(const Options& options);
    void StartDatabase();

    PlatformServices platform_;
    EmbeddedServer embedded_;
    std::string serverUrl_;
    std::unique_ptr<backend::FrameTimers> timers_;
    std::unique_ptr<backend::HttpPlayFabApi> api_;
    std::unique_ptr<backend::DeviceIdProvider> device_;
    std::unique_ptr<backend::AccountDialogs> dialogs_;
    std::unique_ptr<backend::OidcSignInPlatforms> signIn_;
    std::unique_ptr<ProgressionServices> progression_;
    std::unique_ptr<FriendServices> friends_;
    std::unique_ptr<rules::MatchLink> matchLink_;
    // The database starts once its SDK is ready and, as it signs in with the title session,
    // after the first login.
    engine::Subscription databaseAfterLogin_;
    engine::Subscription databaseSdkReady_;
    bool databaseSdkIsReady_ = false;
};

}  // namespace app
