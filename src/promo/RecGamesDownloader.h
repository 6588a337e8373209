#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/net/HttpClient.h"

namespace engine {
class PreferenceStore;
}

namespace promo {

struct RecGamesSettings;

// What a download may take at most: the server's files are trusted no more than any other.
struct DownloadLimits {
    std::size_t configBytes = 64 * 1024;
    std::size_t infoBytes = 256 * 1024;
    std::size_t pictureBytes = 1024 * 1024;
    std::uint32_t pictureSide = 1024;  // pixels per side of a decoded picture
    std::size_t entries = 32;
};

// Where the downloaded files live: <data>/RecGames/ and its "Assets/" subfolder.
struct RecGamesFolders {
    std::filesystem::path root;
    std::filesystem::path Assets() const { return root / "Assets"; }
    std::filesystem::path AppsInfo() const { return Assets() / "appsInfoConfig.json"; }
};

// Brings the cached configuration and pictures up to the server's version: the main
// configuration first, then, when its version is new, every listed asset one after the other.
// Exactly one outcome is raised; none after the downloader is destroyed.
class RecGamesDownloader {
  public:
    struct Outcomes {
        std::function<void(const std::string& reason)> failed;
        std::function<void()> loadedLocally;
        std::function<void(bool success)> downloaded;
    };
    static constexpr const char* kLocalVersionKey = "localRecGamesVersion";

    RecGamesDownloader(engine::HttpClient& client, engine::PreferenceStore& store,
                       RecGamesFolders folders, DownloadLimits limits = {});
    ~RecGamesDownloader();
    RecGamesDownloader(const RecGamesDownloader&) = delete;
    RecGamesDownloader& operator=(const RecGamesDownloader&) = delete;
    void Start(const RecGamesSettings& settings, Outcomes outcomes);

    // Updates started and not yet ended: the headless clock runs at real speed meanwhile, as
    // the downloads do.
    static int Running() { return running_; }

  private:
    void OnConfig(const engine::HttpResponse& response);
    void ListEntries(const nlohmann::json& config);
    void DownloadNext();
    void OnFile(const std::string& name, const engine::HttpResponse& response);
    void SavePicture(const std::string& name, const std::string& bytes);
    void Finish();
    // Ends this update's part in Running(); before any outcome is raised.
    void End();

    engine::HttpClient& client_;
    engine::PreferenceStore& store_;
    RecGamesFolders folders_;
    DownloadLimits limits_;
    Outcomes outcomes_;
    std::string base_;
    std::string configName_;
    std::string remoteVersion_;
    std::vector<std::string> entries_;
    std::size_t next_ = 0;
    std::vector<std::string> expected_;  // local names the assets folder must hold at the end
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool counted_ = false;  // this update is among the running ones
    static inline int running_ = 0;
};

}  // namespace promo
