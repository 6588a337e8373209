#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace engine {

// The player's small persistent choices: typed values under text keys, kept in one JSON file.
// A value read with another type than it was stored with reads as the default. Saving writes the
// whole file atomically; a file that cannot be read is kept aside, reported, and the store starts
// empty. Main thread only.
class PreferenceStore {
  public:
    // An in-memory store that never touches a file.
    PreferenceStore() = default;
    // A store backed by this file, loaded at once.
    explicit PreferenceStore(std::filesystem::path file);

    // The store of the running program. Until one is installed this is an in-memory store.
    static PreferenceStore& Get();
    static void Install(std::unique_ptr<PreferenceStore> store);

    int GetInt(const std::string& key, int fallback = 0) const;
    float GetFloat(const std::string& key, float fallback = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& fallback = {}) const;
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Writes the file when anything changed since the last save. False when writing failed.
    bool Save();
    bool Dirty() const { return dirty_; }
    const std::filesystem::path& File() const { return file_; }

  private:
    using Value = std::variant<int, float, std::string>;
    void Load();

    std::filesystem::path file_;
    std::map<std::string, Value> values_;
    bool dirty_ = false;
};

}  // namespace engine
