#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/net/HttpClient.h"

namespace engine {

// One reachability probe, polled by its caller until it is done.
class Ping {
  public:
    bool IsDone() const { return done_; }
    // The round trip in milliseconds once done; -1 while running or when no answer came.
    int Time() const { return timeMs_; }

  private:
    friend class Net;
    bool done_ = false;
    int timeMs_ = -1;
};

struct DownloadResult {
    bool ok = false;
    std::filesystem::path file;  // where the content was written
    std::string error;           // why not, when not ok
    int status = 0;              // the HTTP status, 0 when no answer came
};

// Reachability of the backend, the ping and downloads into the data directory. Main thread only;
// answers arrive through the HTTP client's dispatcher.
class Net {
  public:
    explicit Net(HttpClient& client = HttpClient::Shared());
    ~Net();
    Net(const Net&) = delete;
    Net& operator=(const Net&) = delete;

    // The instance of the running program.
    static Net& Get();

    // The address whose answer to a GET means "reachable" (the backend's /health). Empty: the
    // network counts as unreachable.
    void SetHealthAddress(std::string url) { healthAddress_ = std::move(url); }
    const std::string& HealthAddress() const { return healthAddress_; }
    void SetPingTimeout(std::chrono::milliseconds timeout) { pingTimeout_ = timeout; }

    // Where downloads go.
    void SetDataDirectory(std::filesystem::path dir) { dataDirectory_ = std::move(dir); }
    const std::filesystem::path& DataDirectory() const { return dataDirectory_; }

    // Sends a GET to the health address. The probe is done when an answer or a failure came; a
    // success answer (2xx) makes the network reachable, anything else unreachable. `done`, when
    // given, is told the outcome on the HTTP client's dispatcher (also without an address).
    std::shared_ptr<const Ping> StartPing(std::function<void(bool reachable)> done = {});
    // What the last finished probe found; false before any, and always without an address.
    bool Reachable() const { return !healthAddress_.empty() && reachable_; }

    // Fetches the URL and writes a success answer atomically to
    // <data directory>/<folder>/<safe file name>. The folder must be relative and stay inside the
    // data directory; the name is reduced to a safe base name.
    void Download(const std::string& url, const std::filesystem::path& folder,
                  std::string_view fileName, std::function<void(DownloadResult)> done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // The base name of a downloaded path ("a/b/icon.png" -> "icon.png") with anything but letters,
    // digits, '.', '-' and '_' replaced by '_'; none when nothing usable is left.
    static std::optional<std::string> SafeFileName(std::string_view name);
    // <root>/<folder>/<safe name>, or none when the folder leaves the root or the name is unusable.
    static std::optional<std::filesystem::path> SafeDestination(const std::filesystem::path& root,
                                                                const std::filesystem::path& folder,
                                                                std::string_view fileName);

  private:
    HttpClient& client_;
    std::string healthAddress_;
    std::chrono::milliseconds pingTimeout_{3000};
    std::filesystem::path dataDirectory_;
    bool reachable_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // answers after ~Net are dropped
};

}  // namespace engine
