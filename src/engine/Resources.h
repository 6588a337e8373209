#pragma once

#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// Resources by path under the assets folder: "Prefabs/Name" templates, "Scenes/Name" scenes,
// "Textures/Name" sprites, "Loca/Name" texts, "Sounds/Name" clips. A path names a file without
// its extension; the loader tries the extensions of the kind. A missing or broken resource is
// reported once and the caller gets none: nothing here is fatal.
class Resources {
  public:
    static Resources& Get();

    void SetRoot(std::filesystem::path root);
    const std::filesystem::path& Root() const { return root_; }
    // Paths that start with `prefix` ("Downloads/") resolve inside `folder` (downloaded
    // pictures in the data directory) instead of the assets folder; until the next SetRoot.
    void Mount(std::string prefix, std::filesystem::path folder);

    // The file behind a resource path, or none (reported) when no such file exists.
    std::optional<std::filesystem::path> Resolve(std::string_view path,
                                                 std::initializer_list<std::string_view> extensions,
                                                 bool report = true);
    // Parsed JSON of "Prefabs/...", "Scenes/...", "Settings/..."; cached.
    const nlohmann::json* LoadJson(std::string_view path);
    // Whole text of "Loca/..." or any text resource (.json or .txt).
    std::optional<std::string> LoadText(std::string_view path);

    void ReportMissing(std::string_view path);
    void ClearCache() { json_.clear(); }

  private:
    std::filesystem::path root_;
    std::map<std::string, std::filesystem::path, std::less<>> mounts_;
    std::map<std::string, nlohmann::json, std::less<>> json_;
    std::set<std::string, std::less<>> reported_;
};

}  // namespace engine
