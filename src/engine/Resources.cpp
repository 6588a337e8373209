/*
 * Turns resource paths into files below the root or a mounted folder and loads them as text or
 * JSON. Both loaders go through Resolve, which checks the path, applies mounts and tries
 * extensions. Parsed JSON is cached by its path, while text is read anew on each call. Problems
 * are logged once per path, through a set shared by missing and broken resources.
 */
#include "engine/Resources.h"

#include "engine/AtomicFile.h"
#include "engine/Log.h"

namespace engine {
namespace {

// Resource paths come from data files: keep them inside the assets folder.
bool SafeRelative(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos)
        return false;
    // Compares whole path components, so "a/../b" is refused while "a..b" passes.
    for (const auto& part : std::filesystem::path(path))
        if (part == "..")
            return false;
    return true;
}

}  // namespace

Resources& Resources::Get() {
    static Resources instance;
    return instance;
}

void Resources::SetRoot(std::filesystem::path root) {
    root_ = std::move(root);
    // Mounts go with the old root, so Mount has to be called after SetRoot. Clearing the cache
    // also ends every pointer LoadJson has returned.
    mounts_.clear();
    json_.clear();
    reported_.clear();
}

void Resources::Mount(std::string prefix, std::filesystem::path folder) {
    mounts_[std::move(prefix)] = std::move(folder);
}

void Resources::ReportMissing(std::string_view path) {
    if (reported_.insert(std::string(path)).second)
        Log::Warning("Missing resource: " + std::string(path));
}

std::optional<std::filesystem::path> Resources::Resolve(
    std::string_view path, std::initializer_list<std::string_view> extensions, bool report) {
    if (SafeRelative(path)) {
        std::filesystem::path base = root_ / std::filesystem::path(path);
        for (const auto& [prefix, folder] : mounts_) {
            // The prefix is cut off before joining: with "ui/" mounted, "ui/a" becomes "a" inside
            // that folder. When several prefixes match, the last one visited wins.
            if (path.starts_with(prefix))
                base = folder / std::filesystem::path(path.substr(prefix.size()));
        }
        std::error_code ec;
        // The exact name goes first, then the extensions in the order given.
        if (std::filesystem::is_regular_file(base, ec))
            return base;
        for (auto ext : extensions) {
            std::filesystem::path candidate = base;
            // Appends to the name instead of replacing an extension, so "a.b" is tried as
            // "a.b.json".
            candidate += ext;
            if (std::filesystem::is_regular_file(candidate, ec))
                return candidate;
        }
    }
    if (report)
        ReportMissing(path);
    return std::nullopt;
}

const nlohmann::json* Resources::LoadJson(std::string_view path) {
    if (auto it = json_.find(path); it != json_.end())
        return &it->second;
    auto file = Resolve(path, {".json"});
    if (!file)
        return nullptr;
    auto text = ReadWholeFile(*file);
    if (!text) {
        ReportMissing(path);
        return nullptr;
    }
    // With exceptions turned off, invalid text yields a discarded value, tested next.
    nlohmann::json parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded()) {
        if (reported_.insert(std::string(path)).second)
            Log::Error("Broken resource (not valid JSON): " + std::string(path));
        return nullptr;
    }
    // Only successes are cached; a failed path is tried again on the next call, though not logged
    // again.
    return &json_.emplace(std::string(path), std::move(parsed)).first->second;
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
    auto file = Resolve(path, {".json", ".txt"});
    if (!file)
        return std::nullopt;
    auto text = ReadWholeFile(*file);
    if (!text)
        ReportMissing(path);
    return text;
}

}  // namespace engine
