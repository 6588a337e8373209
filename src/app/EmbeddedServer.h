#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace server {
class Server;
}

namespace app {

// The backend started inside the game when no --server is given: the server code on 127.0.0.1
// with a free port, its database and mail outbox in the game's data directory. A second game on
// the same machine joins it through the address it logs.
class EmbeddedServer {
  public:
    EmbeddedServer();
    ~EmbeddedServer();  // stops the server; every answered write is on disk
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    // Starts it; its address ("http://127.0.0.1:PORT"), or none (with the reason logged) when it
    // cannot run.
    // The display-name word lists come from the game's assets. With `devIdentityProvider` it
    // also serves the test identity provider.
    std::optional<std::string> Start(const std::filesystem::path& dataDir,
                                     const std::filesystem::path& assetsDir,
                                     bool devIdentityProvider = false);
    void Stop();

  private:
    std::unique_ptr<server::Server> server_;
};

}  // namespace app
