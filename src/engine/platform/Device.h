#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// What the game may know of the machine it runs on. Main thread only.
class Device {
  public:
    // The instance of the running program.
    static Device& Get();

    // Reads the persistent device id from "device_id" in this folder, or makes one and keeps it
    // there. Until this is called the id lives in memory only.
    void LoadId(const std::filesystem::path& dataDirectory);
    // A random 32-digit hexadecimal id that stays the same across runs once loaded.
    const std::string& Id();

    // The machine's product name, or its architecture when the firmware does not say.
    std::string Model() const;
    // The system name and release, as "Linux 6.1.0".
    std::string OperatingSystem() const;

    // The two-letter upper-case language code ("EN", "DE", "PT"): the --lang choice when one was
    // made, otherwise LC_ALL, LC_MESSAGES or LANG, otherwise "EN".
    std::string Language() const;
    // From --lang; an unusable code is logged and ignored.
    void SetLanguageOverride(std::string_view code);
    // "de_DE.UTF-8", "pt-BR", "en" -> "DE", "PT", "EN"; none for "C", "POSIX" or anything else.
    static std::optional<std::string> LanguageCode(std::string_view locale);

    // Set by the back end whenever the window's size changes.
    void SetScreenSize(int width, int height) {
        screenWidth_ = width;
        screenHeight_ = height;
    }
    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }

  private:
    std::string id_;
    std::optional<std::string> languageOverride_;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
};

}  // namespace engine
