#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The advert SDK's consent record as the game hands it over at start-up.
struct AATKitConsent {
    enum class ConsentTypes : int32_t {
        ManagedCMPGoogle = 0,
        ManagedCMPOgury = 1,
        Simple = 2,
        Vendor = 3,
        None = 4
    };
    enum class NonIABConsentType : int32_t { Obtained = 0, Unknown = 1, Withheld = 2 };

    ConsentTypes Type = ConsentTypes::None;
    NonIABConsentType NonIABConsent = NonIABConsentType::Unknown;
    std::vector<std::string> VendorConsentObtainedNetworks;
    NonIABConsentType ConsentForAddapptr = NonIABConsentType::Unknown;
    std::string AssetKeyCMPOgury;
};

// The advert SDK's start-up settings.
struct AATKitConfiguration {
    bool ConsentRequired = true;
    std::string AlternativeBundleId;
    std::string InitialRules;
    bool ShouldCacheRules = true;
    bool ShouldReportUsingAlternativeBundleId = true;
    // A shake of the device opens the SDK's debugging screen: a setting, never on in release
    // builds.
    bool UseDebugShake = false;
    int TestModeAccountId = 0;
    bool UseGeoLocation = false;
    AATKitConsent Consent;
};

enum class PlacementSize { Banner320x53, Fullscreen, Rewarded };

}  // namespace platform
