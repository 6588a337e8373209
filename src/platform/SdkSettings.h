#pragma once

#include <filesystem>
#include <string>

namespace platform {

// The outside services' keys and identifiers, read from "Settings/Sdk.json" so that none is in
// the source. They are handed to the SDKs and never logged.
struct SdkSettings {
    std::string appsFlyerDevKey;  // 22 letters and digits
    std::string appId;            // the store package name
    int aatKitTestAccountId = 0;  // 0: live adverts
    // Honoured in debug builds only.
    bool aatKitDebugShake = false;

    // The settings in the file; the defaults (with a warning) when it is missing or damaged.
    static SdkSettings Load(const std::filesystem::path& file);
    // What the advert SDK gets: the setting in a debug build, off in a release build.
    bool DebugShake() const;
};

}  // namespace platform
