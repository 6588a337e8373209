/*
 * Compares the server's configuration with the stored version and, if they differ, replaces the
 * cached assets. Start requests the configuration; OnConfig either ends the update or lists the
 * entries and enters a chain in which DownloadNext sends one request, whose callback handles the
 * file and calls DownloadNext again. A file that fails does not stop the chain: Finish looks at
 * the folder itself and finds it absent. End comes before an outcome is raised, so a handler that
 * destroys the downloader does not disturb the running count.
 */
#include "promo/RecGamesDownloader.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/JsonDepth.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "promo/AssetNames.h"
#include "promo/PngHeader.h"
#include "promo/RecGamesSettings.h"

namespace promo {
namespace {

constexpr std::size_t kMaxVersionLength = 64;
// Unity's stand-in for a picture it could not read: such a file counts as broken.
constexpr std::uint32_t kBrokenPictureSide = 8;

bool EndsWith(const std::string& text, std::string_view end) {
    // The size test must come first: for a text shorter than the ending, the unsigned subtraction
    // would wrap round to a huge offset.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string ErrorOf(const engine::HttpResponse& response) {
    if (!response.Answered())
        return response.error;
    // Requests are sent without following redirects, so a 301 counts as an error here just as a
    // 404 does.
    if (response.status < 200 || response.status >= 300)
        return "HTTP status " + std::to_string(response.status);
    return {};
}

// The configuration's version: printable text, as it is stored and logged.
std::optional<std::string> VersionOf(const nlohmann::json& config) {
    auto it = config.find("version");
    if (it == config.end() || !it->is_string())
        return std::nullopt;
    std::string version = it->get<std::string>();
    // The cast matters where char is signed: bytes of UTF-8 text above 0x7f would be negative
    // there and fail the comparison with 0x20.
    const bool printable = std::all_of(version.begin(), version.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f;
    });
    if (version.empty() || version.size() > kMaxVersionLength || !printable)
        return std::nullopt;
    return version;
}

std::optional<nlohmann::json> ParseObject(const std::string& text) {
    if (!engine::JsonDepthWithin(text))
        return std::nullopt;
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

}  // namespace

RecGamesDownloader::RecGamesDownloader(engine::HttpClient& client, engine::PreferenceStore& store,
                                       RecGamesFolders folders, DownloadLimits limits)
    : client_(client), store_(store), folders_(std::move(folders)), limits_(limits) {}

RecGamesDownloader::~RecGamesDownloader() {
    End();
}

void RecGamesDownloader::End() {
    // The flag makes a second call harmless. The destructor calls End again after a finished
    // update, and the shared count must drop only once.
    if (counted_)
        --running_;
    counted_ = false;
}

void RecGamesDownloader::Start(const RecGamesSettings& settings, Outcomes outcomes) {
    outcomes_ = std::move(outcomes);
    base_ = settings.baseServerAddress;
    configName_ = settings.serverConfigFileName;
    // This failure is raised from within Start itself, before the update is counted, so it needs
    // no End.
    if (base_.empty() || folders_.root.empty() || !IsSafeLocalName(configName_)) {
        outcomes_.failed("Error downloading JSON, no server address or cache folder");
        return;
    }
    counted_ = true;
    ++running_;
    engine::HttpRequest request;
    request.url = settings.ConfigAddress();
    request.maxBody = limits_.configBytes;
    request.followRedirects = false;
    // The callback holds only a weak pointer to alive_. Once the downloader is destroyed the lock
    // fails, and an answer that comes late never touches `this`.
    client_.Send(std::move(request),
                 [this, alive = std::weak_ptr<bool>(alive_)](engine::HttpResponse response) {
                     if (alive.lock())
                         OnConfig(response);
                 });
}

void RecGamesDownloader::OnConfig(const engine::HttpResponse& response) {
    if (std::string error = ErrorOf(response); !error.empty()) {
        End();
        outcomes_.failed("Error downloading JSON, " + error);
        return;
    }
    auto config = ParseObject(response.body);
    auto version = config ? VersionOf(*config) : std::nullopt;
    if (!version) {
        End();
        outcomes_.failed("Error downloading JSON, not a configuration");
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(folders_.root, ec);
    engine::WriteFileAtomically(folders_.root / configName_, response.body);
    remoteVersion_ = *version;
    const auto assets = config->find("assets");
    engine::Log::Info(
        "RemoteVersion: " + remoteVersion_ + ", RemoteAssetsNumber: " +
        std::to_string(assets != config->end() && assets->is_array() ? assets->size() : 0));
    const std::string local = store_.GetString(kLocalVersionKey);
    engine::Log::Info("Remote Version; " + remoteVersion_ + "; Local Version: " + local);
    // VersionOf refuses an empty version, so an empty stored one cannot match and leads to a full
    // download.
    if (remoteVersion_ == local) {
        engine::Log::Info(remoteVersion_ + " version is the latest, not needed update");
        End();
        outcomes_.loadedLocally();
        return;
    }
    engine::Log::Info("Rec Games assets should be updated to: " + remoteVersion_ + " version");
    // The old set is cleared first. A leftover file with the same name as a new one would
    // otherwise let Finish count a failed download as present.
    std::filesystem::remove_all(folders_.Assets(), ec);
    std::filesystem::create_directories(folders_.Assets(), ec);
    ListEntries(*config);
    DownloadNext();
}

void RecGamesDownloader::ListEntries(const nlohmann::json& config) {
    for (const char* list : {"assetsCommon", "assetsAndroid"}) {
        auto it = config.find(list);
        if (it == config.end() || !it->is_array())
            continue;
        for (const auto& entry : *it) {
            if (entries_.size() == limits_.entries) {
                engine::Log::Warning("Rec Games: more than " + std::to_string(limits_.entries) +
                                     " assets listed; the rest is left out");
                return;
            }
            // An entry that is not a string keeps its place as an empty one, so it still counts
            // towards the limit and adds to expected_.
            entries_.push_back(entry.is_string() ? entry.get<std::string>() : std::string());
        }
    }
}

void RecGamesDownloader::DownloadNext() {
    // With no entries listed this is reached at once, and Finish then reports failure because
    // nothing was expected.
    if (next_ == entries_.size()) {
        Finish();
        return;
    }
    const std::string entry = entries_[next_++];
    // A name ending in .json is expected as appsInfoConfig.json, whatever the server calls it,
    // because OnFile saves it under that name.
    const std::string name = LocalNameOf(entry);
    // A refused entry still counts as expected: the set is incomplete and is fetched again.
    expected_.push_back(EndsWith(name, ".json") ? folders_.AppsInfo().filename().string() : name);
    if (!IsRelativeEntry(entry)) {
        engine::Log::Warning("Refused asset entry: " + Printable(entry));
        // Refused entries recurse directly, without a request in between; the entry limit, 32 by
        // default, bounds the depth.
        DownloadNext();
        return;
    }
    engine::HttpRequest request;
    request.url = base_ + entry;
    request.maxBody = EndsWith(name, ".json") ? limits_.infoBytes : limits_.pictureBytes;
    request.followRedirects = false;
    client_.Send(std::move(request),
                 [this, name, alive = std::weak_ptr<bool>(alive_)](engine::HttpResponse response) {
                     if (!alive.lock())
                         return;
                     OnFile(name, response);
                     DownloadNext();
                 });
}

void RecGamesDownloader::OnFile(const std::string& name, const engine::HttpResponse& response) {
    if (std::string error = ErrorOf(response); !error.empty()) {
        engine::Log::Warning("Error downloading file: " + name + " : " + error);
    } else if (EndsWith(name, ".png")) {
        SavePicture(name, response.body);
    } else if (EndsWith(name, ".json")) {
        if (ParseObject(response.body))
            engine::WriteFileAtomically(folders_.AppsInfo(), response.body);
        else
            engine::Log::Warning("Error downloading file: " + name + " : not valid JSON");
    } else {
        engine::Log::Warning("Uncorrect file: " + name);
    }
}

void RecGamesDownloader::SavePicture(const std::string& name, const std::string& bytes) {
    const auto size = PngSize(bytes);
    // Either side alone can refuse the picture: with the default limit 1024 by 1024 passes, while
    // 1025 by 10 is not written.
    if (!size || size->width > limits_.pictureSide || size->height > limits_.pictureSide) {
        engine::Log::Warning("Error downloading file: " + name + " : not a picture of at most " +
                             std::to_string(limits_.pictureSide) + " pixels a side");
        return;
    }
    // Nothing is written, so Finish misses the file and marks the set as dirty.
    if (size->width == kBrokenPictureSide && size->height == kBrokenPictureSide)
        return;
    if (auto path = PathInside(folders_.Assets(), name))
        engine::WriteFileAtomically(*path, bytes);
}

void RecGamesDownloader::Finish() {
    std::error_code ec;
    // The empty case needs its own test, since all_of is true for an empty range.
    const bool success =
        !expected_.empty() &&
        std::all_of(expected_.begin(), expected_.end(), [&](const std::string& name) {
            auto path = PathInside(folders_.Assets(), name);
            return path && std::filesystem::is_regular_file(*path, ec);
        });
    // The suffix keeps an incomplete set from passing as current: "7-dirty" differs from the
    // server's "7", so the next update fetches the assets again.
    store_.SetString(kLocalVersionKey, success ? remoteVersion_ : remoteVersion_ + "-dirty");
    End();
    outcomes_.downloaded(success);
}

}  // namespace promo
