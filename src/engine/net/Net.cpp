/*
 * Probes whether the backend answers and downloads files into the data directory, both through a
 * shared HttpClient. Each call builds a request and leaves the rest to a completion on the
 * client's dispatcher, which records the probe's outcome or writes the file. Download paths are
 * checked before anything is sent, and early refusals are posted too, so callers get their
 * callback later in every case.
 */
#include "engine/net/Net.h"

#include <algorithm>
#include <cctype>

#include "engine/AtomicFile.h"
#include "engine/Log.h"

namespace engine {
namespace {

bool SuccessStatus(int status) {
    return status >= 200 && status < 300;
}

// Applied after the folder part is removed. Each character is replaced by exactly one other, so
// the result is no longer than this either.
constexpr std::size_t kMaxFileNameLength = 200;

}  // namespace

Net::Net(HttpClient& client) : client_(client) {}

Net::~Net() = default;

Net& Net::Get() {
    static Net instance(HttpClient::Shared());
    return instance;
}

std::shared_ptr<const Ping> Net::StartPing(std::function<void(bool reachable)> done) {
    auto ping = std::make_shared<Ping>();
    if (healthAddress_.empty()) {
        // Without an address the probe is finished before it is returned, while the callback still
        // comes through the dispatcher.
        ping->done_ = true;
        reachable_ = false;
        if (done)
            client_.CompletionDispatcher().Post([done = std::move(done)] { done(false); });
        return ping;
    }
    HttpRequest request;
    request.url = healthAddress_;
    request.timeout = pingTimeout_;
    // The closure shares the probe, so it can be filled in even if the caller has let go of it.
    // The weak pointer guards only the write to reachable_: after ~Net the probe and the callback
    // are still served.
    client_.Send(std::move(request), [this, alive = std::weak_ptr<bool>(alive_), ping,
                                      done = std::move(done)](HttpResponse response) {
        ping->done_ = true;
        // Any answer sets the time, so a 503 gives a round trip although the network counts as
        // unreachable.
        if (response.Answered())
            ping->timeMs_ = static_cast<int>(response.elapsed.count());
        const bool reachable = response.Answered() && SuccessStatus(response.status);
        if (alive.lock())
            reachable_ = reachable;
        if (done)
            done(reachable);
    });
    return ping;
}

std::optional<std::string> Net::SafeFileName(std::string_view name) {
    // Both separators count on every platform: "../a\b c.png" becomes "b c.png" here and "b_c.png"
    // below.
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    std::string safe;
    for (char c : name.substr(0, kMaxFileNameLength)) {
        const bool plain =
            std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
        safe += plain ? c : '_';
    }
    // "." and ".." would name a folder, so names made only of dots are refused, as is the empty
    // name left by "icons/".
    if (safe.empty() || std::all_of(safe.begin(), safe.end(), [](char c) { return c == '.'; })) {
        return std::nullopt;
    }
    return safe;
}

std::optional<std::filesystem::path> Net::SafeDestination(const std::filesystem::path& root,
                                                          const std::filesystem::path& folder,
                                                          std::string_view fileName) {
    // Appending an absolute path with /= would replace the root instead of extending it.
    if (folder.has_root_name() || folder.has_root_directory())
        return std::nullopt;
    std::filesystem::path destination = root;
    for (const auto& part : folder) {
        // Refused wherever it stands, even in "a/../b", which would stay inside the root.
        if (part == "..")
            return std::nullopt;
        // A trailing slash yields an empty last part; "icons/./big/" thus becomes icons/big.
        if (part.empty() || part == ".")
            continue;
        destination /= part;
    }
    const auto name = SafeFileName(fileName);
    if (!name)
        return std::nullopt;
    return destination / *name;
}

// The callback must be set, since it is called without a test.
void Net::Download(const std::string& url, const std::filesystem::path& folder,
                   std::string_view fileName, std::function<void(DownloadResult)> done,
                   std::chrono::milliseconds timeout) {
    // With no data directory the path would be relative to the working directory, so the download
    // is refused.
    const auto destination =
        dataDirectory_.empty() ? std::nullopt : SafeDestination(dataDirectory_, folder, fileName);
    if (!destination) {
        DownloadResult refused;
        refused.error =
            "Refused download destination: " + (folder / std::string(fileName)).string();
        Log::Error(refused.error);
        client_.CompletionDispatcher().Post(
            [done = std::move(done), refused = std::move(refused)]() mutable {
                done(std::move(refused));
            });
        return;
    }
    HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    // Captures no Net, so a download can finish after the Net is gone. The file is written on the
    // dispatcher's thread.
    client_.Send(std::move(request),
                 [file = *destination, done = std::move(done)](HttpResponse response) {
                     DownloadResult result;
                     result.status = response.status;
                     if (!response.Answered()) {
                         result.error = response.error;
                     } else if (!SuccessStatus(response.status)) {
                         result.error = "HTTP status " + std::to_string(response.status);
                     } else if (!WriteFileAtomically(file, response.body)) {
                         // The status stays 200 or similar here, so callers must look at ok and
                         // not at the status.
                         result.error = "Cannot write " + file.string();
                     } else {
                         result.ok = true;
                         result.file = file;
                     }
                     done(std::move(result));
                 });
}

}  // namespace engine
