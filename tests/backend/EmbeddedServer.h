#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#include "Server.h"
#include "engine/Dispatcher.h"
#include "engine/Log.h"

namespace testsupport {

// Keeps log lines off standard error while it lives (declare it before the server).
struct QuietStderr {
    QuietStderr() { engine::Log::SetStderr(false); }
    ~QuietStderr() { engine::Log::SetStderr(true); }
};

// A real server on a loopback port, its database in a fresh folder that goes with it. Test
// faults on, the cheapest password hashes, no rate limit on password calls.
class EmbeddedServer {
  public:
    // With `devIdentityProvider`, Google and Facebook sign-in go to the server's test provider.
    explicit EmbeddedServer(const std::string& name, bool devIdentityProvider = false) {
        std::random_device random;
        dir_ = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(random()));
        std::filesystem::create_directories(dir_);
        server::ServerOptions options;
        options.database = dir_ / "server.db";
        options.threads = 2;
        options.fastPasswordHashes = true;
        options.testFaults = true;
        options.passwordCallsPerSecond = 1000;
        options.wordLists = std::filesystem::path(CHECKERS_ASSETS_DIR) / "Profanity";
        options.devIdentityProvider = devIdentityProvider;
        server_ = std::make_unique<server::Server>(options);
        server_->Start();
    }
    ~EmbeddedServer() {
        server_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    server::Server* operator->() { return server_.get(); }

  private:
    std::filesystem::path dir_;
    std::unique_ptr<server::Server> server_;
};

// Runs frames (drains the dispatcher, then `frame`) until `done` holds; false after ten seconds
// of real time.
inline bool PumpUntil(engine::Dispatcher& dispatcher, const std::function<bool()>& done,
                      const std::function<void()>& frame = {}) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (dispatcher.Drain() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (frame)
            frame();
    }
    return true;
}

}  // namespace testsupport
