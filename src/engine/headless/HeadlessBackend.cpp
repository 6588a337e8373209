#include "engine/headless/HeadlessBackend.h"

#include <chrono>
#include <thread>

#include "engine/Dispatcher.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Device.h"
#include "engine/platform/PlatformServices.h"
#include "engine/sdl/Offscreen.h"

namespace engine {
namespace {

constexpr std::chrono::seconds kLongestWait{60};

class HeadlessBackend final : public Backend {
  public:
    explicit HeadlessBackend(const HeadlessOptions& o) : options_(o) {
        Device::Get().SetScreenSize(o.width, o.height);
        // No desktop: the clipboard is the log, and there is no mail program.
        PlatformServices::Get().SetClipboard([](const std::string& text) {
            Log::Info("[Platform] Copied to the clipboard: " + text.substr(0, text.find('\n')));
            return true;
        });
        PlatformServices::Get().SetMailCheck([] { return false; });
        // Nor a browser: a link the game opens is only logged.
        PlatformServices::Get().SetOpener([](const std::string& url) {
            Log::Info("[Platform] Opened link: " + url.substr(0, 200));
            return true;
        });
    }
    ~HeadlessBackend() override {
        PlatformServices::Get().SetClipboard(nullptr);
        PlatformServices::Get().SetMailCheck(nullptr);
        PlatformServices::Get().SetOpener(nullptr);
    }

    void PollEvents(Runtime&) override {
        if (!options_.waitForNetwork)
            return;
        // Every request ends by its own time-out; the cap only guards against a stuck transfer.
        const auto giveUp = std::chrono::steady_clock::now() + kLongestWait;
        HttpClient& http = HttpClient::Shared();
        while (http.InFlight() > 0 && Dispatcher::Main().Pending() == 0 &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    double NextFrameTime() override {
        const double dt = 1.0 / options_.framesPerSecond;
        const double limit = options_.speedLimit ? options_.speedLimit() : 0.0;
        // Per frame, so that time held for the network is never made up for by a burst.
        if (limit > 0.0)
            std::this_thread::sleep_until(lastFrame_ +
                                          std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(dt / limit)));
        lastFrame_ = Clock::now();
        return dt;
    }
    void Present(Runtime&) override {}
    bool Screenshot(Runtime& runtime, const std::filesystem::path& file) override {
        if (!offscreen_)
            offscreen_ = std::make_unique<Offscreen>(options_.width, options_.height);
        return offscreen_->Capture(runtime.Scenes(), runtime.Background(), file);
    }

  private:
    using Clock = std::chrono::steady_clock;
    HeadlessOptions options_;
    Clock::time_point lastFrame_ = Clock::now();
    std::unique_ptr<Offscreen> offscreen_;
};

}  // namespace

std::unique_ptr<Backend> CreateHeadlessBackend(const HeadlessOptions& options) {
    return std::make_unique<HeadlessBackend>(options);
}

}  // namespace engine
