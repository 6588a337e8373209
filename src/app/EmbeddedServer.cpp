#include "app/EmbeddedServer.h"

#include <csignal>
#include <exception>

#include "Server.h"
#include "engine/Log.h"
#include "settings/Storage.h"

namespace app {
namespace {

// One game's traffic: a few network threads are plenty.
constexpr int kServerThreads = 2;

}  // namespace

EmbeddedServer::EmbeddedServer() = default;

EmbeddedServer::~EmbeddedServer() {
    Stop();
}

std::optional<std::string> EmbeddedServer::Start(const std::filesystem::path& dataDir,
                                                 const std::filesystem::path& assetsDir,
                                                 bool devIdentityProvider) {
    server::ServerOptions options;
    options.address = "127.0.0.1";
    options.port = 0;
    options.database = dataDir / "server.db";
    options.dataDir = dataDir;
    options.wordLists = settings::Storage::WordListsIn(assetsDir);
    // The recommended games come from the game's own assets, as an installed server serves them.
    options.assets = assetsDir;
    options.threads = kServerThreads;
    options.devIdentityProvider = devIdentityProvider;
    // The referee times turns and counts draws with the values the game itself plays by.
    const auto& storage = settings::Storage::Instance();
    options.turnSeconds = storage.TimerLength;
    options.emptyMoveLimit = storage.EmptyMoveLimit();
    // A client that hangs up while the server writes must not end the game.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        auto started = std::make_unique<server::Server>(options);
        started->Start();
        server_ = std::move(started);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Embedded server could not start: ") + e.what() +
                           "; playing offline");
        return std::nullopt;
    }
    engine::Log::Info("Embedded server listening on " + server_->Url());
    return server_->Url();
}

void EmbeddedServer::Stop() {
    if (!server_)
        return;
    server_->Stop();
    server_.reset();
}

}  // namespace app
