/*
 * Reads the SDK keys from a JSON file, falling back to the defaults as a whole, and decides
 * whether the debug shake applies to this build.
 */
#include "platform/SdkSettings.h"

#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/Log.h"

namespace platform {

SdkSettings SdkSettings::Load(const std::filesystem::path& file) {
    SdkSettings settings;
    const auto text = engine::ReadWholeFile(file);
    const auto value = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    // A missing file gives a null value and broken JSON a discarded one; neither is an object, so
    // both end here.
    if (!value.is_object()) {
        engine::Log::Warning("[SDK Manager] No SDK settings in " + file.string());
        return settings;
    }
    try {
        // An absent key takes the default, but one of the wrong type throws.
        settings.appsFlyerDevKey = value.value("appsFlyerDevKey", "");
        settings.appId = value.value("appId", "");
        settings.aatKitTestAccountId = value.value("aatKitTestAccountId", 0);
        settings.aatKitDebugShake = value.value("aatKitDebugShake", false);
    } catch (const nlohmann::json::exception&) {
        engine::Log::Warning("[SDK Manager] Damaged SDK settings in " + file.string());
        // Returns fresh defaults, because fields read before the exception are already filled in.
        return SdkSettings{};
    }
    return settings;
}

bool SdkSettings::DebugShake() const {
#ifdef NDEBUG
    return false;
#else
    return aatKitDebugShake;
#endif
}

}  // namespace platform
