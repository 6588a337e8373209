#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"
#include "engine/Event.h"

namespace engine {
class SceneObject;
}
namespace platform {
class AnalyticsUploader;
}
namespace session {
struct SessionServices;
}

namespace app {

// The SDK manager with the game's stand-ins for the outside SDKs, and the analytics on their way
// to the server. Outlives the session, whose SDK manager records into the uploader.
class PlatformServices {
  public:
    explicit PlatformServices(const Options& options);
    ~PlatformServices();
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    // Hands the session its SDK manager. Analytics go to serverUrl (empty: they are only kept)
    // with the session's ticket; the uploader runs on `object`'s frames.
    void Plug(engine::SceneObject& object, session::SessionServices& services,
              const std::string& serverUrl, std::function<std::string()> ticket);

  private:
    std::filesystem::path dataDir_;
    std::filesystem::path assetsDir_;
    bool askConsentAtStart_;
    std::unique_ptr<platform::AnalyticsUploader> uploader_;
    std::vector<engine::Subscription> subscriptions_;
};

}  // namespace app
