#pragma once

#include <string>

namespace promo {

// One parsed configuration of the panel: the three recommended apps and the rating prompt.
struct RecommendedGames {
    struct RecommendedGame {
        std::string imageNormal;    // sprite path; empty when the picture is missing
        std::string imageSelected;  // shown while the icon is pressed
        std::string storeUrl;
        std::string appName;         // in the panel's language
        std::string defaultAppName;  // in the fallback language, for the log

        bool Valid() const { return !imageNormal.empty() && !imageSelected.empty(); }
    };

    enum class versionTypeRecGames {
        UNDEFINED_REC_GAMES = 0,
        DEFAULT_REC_GAMES = 1,
        REMOTE_REC_GAMES = 2
    };

    std::string title;
    RecommendedGame app1, app2, app3;
    versionTypeRecGames versionType = versionTypeRecGames::UNDEFINED_REC_GAMES;
    std::string version;
    std::string starEmpty;  // sprite paths of the rating stars
    std::string starFull;

    bool rtgActive = true;
    bool rtgForce = false;
    int rtgMinLaunches = 3;
    int rtgMinSecs = 90;
    int rtgMinStars = 4;
    int rtgRetention = 3;
    bool rtgIOSNative = true;
    bool rtgIOSNewVerReset = false;
    std::string rtgTitleText = "Rate this game:";
    std::string rtgButtonText = "Rate";
    std::string feedbackTitleText = "Would you please let us know what you don\u2019t like?";
    std::string feedbackYesText = "Yes";
    std::string feedbackNoText = "No";
    std::string rateTitleText = "Would you rate this game on website?";
    std::string rateYesText = "Yes";
    std::string rateNoText = "No";
    std::string rtgThankYouText = "Thanks for voting!";
    std::string rtgUrl = "https://store.invalid/";

    // At least one app has both its pictures.
    bool Valid() const { return app1.Valid() || app2.Valid() || app3.Valid(); }
};

}  // namespace promo
