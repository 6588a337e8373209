/*
 * Keeps typed preference values in memory and moves them to and from a JSON file in which each
 * value carries a type tag. The constructor with a path loads at once; after that the getters and
 * setters touch only the map, and nothing reaches the disk until Save is called. The setters and
 * deletions mark the store dirty, and Save uses that mark to skip needless writes. One installed
 * instance serves the whole program through Get.
 */
#include "engine/PreferenceStore.h"

#include "engine/JsonDepth.h"

#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/Log.h"

namespace engine {
namespace {

// Returns the owning pointer by reference so that Install can replace it. Replacing destroys the
// previous store, and references obtained from Get before that end with it.
std::unique_ptr<PreferenceStore>& Installed() {
    static std::unique_ptr<PreferenceStore> store;
    return store;
}

// Save writes this marker and Load demands it, so changing the text makes existing files count as
// unreadable.
constexpr const char* kFormat = "checkers-preferences-1";

}  // namespace

PreferenceStore::PreferenceStore(std::filesystem::path file) : file_(std::move(file)) {
    Load();
}

PreferenceStore& PreferenceStore::Get() {
    auto& store = Installed();
    if (!store)
        store = std::make_unique<PreferenceStore>();
    return *store;
}

void PreferenceStore::Install(std::unique_ptr<PreferenceStore> store) {
    Installed() = std::move(store);
}

void PreferenceStore::Load() {
    auto text = ReadWholeFile(file_);
    if (!text)
        return;  // first run
    try {
        // Freeing a value nested far deeper than any real file would exhaust the stack.
        if (!JsonDepthWithin(*text))
            throw std::runtime_error("nested too deeply");
        auto doc = nlohmann::json::parse(*text);
        // Indexing a missing "values" adds a null, which is not an object, so a file without that
        // member is refused here too.
        if (!doc.is_object() || doc.value("format", "") != kFormat || !doc["values"].is_object()) {
            throw std::runtime_error("not a preference file");
        }
        // Entries collect in a local map, and one bad entry throws, so a file is taken over whole
        // or not at all.
        std::map<std::string, Value> loaded;
        for (auto& [key, entry] : doc["values"].items()) {
            const auto& v = entry.at("v");
            const std::string type = entry.at("t").get<std::string>();
            // The tag decides the type because a JSON number alone does not: {"t": "float", "v":
            // 2} loads as the float 2, not as an int.
            if (type == "int")
                loaded[key] = v.get<int>();
            else if (type == "float")
                loaded[key] = v.get<float>();
            else if (type == "string")
                loaded[key] = v.get<std::string>();
            else
                throw std::runtime_error("unknown value type " + type);
        }
        values_ = std::move(loaded);
    } catch (const std::exception& ex) {
        // Setting the file aside keeps a later Save from overwriting it. The store stays
        // undirtied, so no new file is written until a value changes.
        auto aside = KeepAside(file_);
        Log::Error("Preference file " + file_.string() + " is unreadable (" + ex.what() +
                   "); kept as " + (aside ? aside->string() : std::string("(could not move)")) +
                   ", starting with empty preferences.");
        values_.clear();
    }
}

int PreferenceStore::GetInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return fallback;
    // No conversion between types takes place: after SetFloat("x", 2.0f), GetInt("x", 7) returns
    // 7.
    if (auto* v = std::get_if<int>(&it->second))
        return *v;
    return fallback;
}

float PreferenceStore::GetFloat(const std::string& key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return fallback;
    if (auto* v = std::get_if<float>(&it->second))
        return *v;
    return fallback;
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return fallback;
    if (auto* v = std::get_if<std::string>(&it->second))
        return *v;
    return fallback;
}

void PreferenceStore::SetInt(const std::string& key, int value) {
    // Assignment also replaces the stored type, so a key that held a string holds an int from here
    // on.
    values_[key] = value;
    dirty_ = true;
}

void PreferenceStore::SetFloat(const std::string& key, float value) {
    values_[key] = value;
    dirty_ = true;
}

void PreferenceStore::SetString(const std::string& key, const std::string& value) {
    values_[key] = value;
    dirty_ = true;
}

bool PreferenceStore::HasKey(const std::string& key) const {
    return values_.contains(key);
}

void PreferenceStore::DeleteKey(const std::string& key) {
    if (values_.erase(key) > 0)
        dirty_ = true;
}

void PreferenceStore::DeleteAll() {
    // Must be tested before clearing; emptying a store that is already empty needs no save.
    if (!values_.empty())
        dirty_ = true;
    values_.clear();
}

bool PreferenceStore::Save() {
    // A store without a file reports success and keeps its values in memory only.
    if (!dirty_ || file_.empty()) {
        dirty_ = false;
        return true;
    }
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        std::visit(
            // key is captured by name: clang 14 cannot capture a structured binding.
            [&, &key = key](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                const char* type = std::is_same_v<T, int>     ? "int"
                                   : std::is_same_v<T, float> ? "float"
                                                              : "string";
                // SetInt("volume", 3) ends up as "volume": {"t": "int", "v": 3}, the shape Load
                // reads back.
                values[key] = {{"t", type}, {"v", v}};
            },
            value);
    }
    nlohmann::json doc = {{"format", kFormat}, {"values", std::move(values)}};
    // On failure the dirty mark stays set, so the next Save tries again.
    if (!WriteFileAtomically(file_, doc.dump(2)))
        return false;
    dirty_ = false;
    return true;
}

}  // namespace engine
