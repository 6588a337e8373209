/*
 * Turns an app information document into a RecommendedGames value, tolerating gaps throughout.
 * Lookups go through Member and Text, which yield nothing for an absent or wrongly typed node, and
 * the readers then leave the target as it was, so the defaults of RecommendedGames show through.
 * ParseRecGames fills the title, the three apps and the rating part in turn, while the source
 * supplies the languages and the callback that turns picture names into sprite paths. Whether the
 * result is usable is left to the caller.
 */
#include "promo/RecGamesParser.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "promo/AssetNames.h"

namespace promo {
namespace {

using Json = nlohmann::json;

// The member `key` of an object, or null.
const Json* Member(const Json* node, const std::string& key) {
    // Null is accepted as a node, so lookups can be chained without checks in between. The pointer
    // returned leads into the parsed document and is good only as long as that is.
    if (!node || !node->is_object())
        return nullptr;
    auto it = node->find(key);
    return it == node->end() ? nullptr : &*it;
}

std::optional<std::string> Text(const Json* node) {
    // Other types are not converted: a number where a text belongs counts as absent.
    if (!node || !node->is_string())
        return std::nullopt;
    return node->get<std::string>();
}

void ReadFlag(const Json* node, bool& into) {
    // Anything but a real boolean, such as 1 or "true", leaves the earlier value in place.
    if (node && node->is_boolean())
        into = node->get<bool>();
}

// Counts from the file stay within what the prompt can use, so no product overflows.
void ReadCount(const Json* node, int& into, int most) {
    // A negative count becomes 0 and one above `most` becomes `most`: with a limit of 5, 9 is read
    // as 5. A fraction such as 2.5 is not an integer and changes nothing.
    if (node && node->is_number_integer())
        into = static_cast<int>(std::clamp<std::int64_t>(node->get<std::int64_t>(), 0, most));
}

// The rating texts: the language's own or the default, never another language's.
void ReadRatingText(const Json* node, const std::string& language, std::string& into) {
    if (auto text = Text(Member(node, language)))
        into = *text;
}

// A text in the language, else in the fallback language (logged by `missing`).
std::string LocalizedText(const Json* node, const RecGamesSource& source,
                          const std::function<void()>& missing) {
    // A text that is present but empty counts as found, so the fallback language is not tried for
    // it.
    if (auto text = Text(Member(node, source.language)))
        return *text;
    missing();
    return Text(Member(node, source.fallbackLanguage)).value_or("");
}

RecommendedGames::RecommendedGame ParseApp(const Json* games, const std::string& key,
                                           const RecGamesSource& source) {
    RecommendedGames::RecommendedGame app;
    // If the key is absent this is null, and the lookups below then give empty names and an empty
    // store address instead of failing.
    const Json* node = Member(games, key);
    const Json* names = Member(node, "appName");
    app.appName = LocalizedText(names, source, [&] {
        engine::Log::Info(Printable(key) + " for lang: " + source.language +
                          " not found. try to load default(" + source.fallbackLanguage + ") lang");
    });
    // Kept separately from appName, which may be in another language, and read from the fallback
    // language in every case.
    app.defaultAppName = Text(Member(names, source.fallbackLanguage)).value_or("");
    if (auto file = Text(Member(node, "imgFileNameNormal")))
        app.imageNormal = source.picture(*file);
    if (auto file = Text(Member(node, "imgFileNameSelected")))
        app.imageSelected = source.picture(*file);
    app.storeUrl = Text(Member(node, "androidStoreUrl")).value_or("");
    return app;
}

std::array<std::string, 3> AppKeys(const Json* games) {
    std::array<std::string, 3> keys{"app1", "app2", "app3"};
    const Json* listed = Member(games, "appsAndroid");
    // Each slot can be pointed at another entry on its own: {"app2": "puzzle"} gives app1, puzzle,
    // app3. Slots without a usable name keep their own key.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto key = Text(Member(listed, keys[i]));
        if (key && !key->empty())
            keys[i] = *key;
    }
    return keys;
}

void ParseRatingTexts(const Json* rate, const std::string& language, RecommendedGames& games) {
    ReadRatingText(Member(rate, "ThankYou"), language, games.rtgThankYouText);
    ReadRatingText(Member(rate, "Title"), language, games.rtgTitleText);
    ReadRatingText(Member(rate, "Rate"), language, games.rtgButtonText);
    // The two popups use the same member names, so each group is looked up under its own node.
    const Json* feedback = Member(rate, "FeedbackPopup");
    ReadRatingText(Member(feedback, "Question"), language, games.feedbackTitleText);
    ReadRatingText(Member(feedback, "Yes"), language, games.feedbackYesText);
    ReadRatingText(Member(feedback, "No"), language, games.feedbackNoText);
    const Json* ratePopup = Member(rate, "RatePopup");
    ReadRatingText(Member(ratePopup, "Question"), language, games.rateTitleText);
    ReadRatingText(Member(ratePopup, "Yes"), language, games.rateYesText);
    ReadRatingText(Member(ratePopup, "No"), language, games.rateNoText);
}

void ParseConfig(const Json* config, const RecGamesSource& source, RecommendedGames& games) {
    if (auto file = Text(Member(config, "imgStarEmptyFileName")))
        games.starEmpty = source.picture(*file);
    if (auto file = Text(Member(config, "imgStarFullFileName")))
        games.starFull = source.picture(*file);
    ReadFlag(Member(config, "force"), games.rtgForce);
    ReadCount(Member(config, "minStars"), games.rtgMinStars, 5);
    const Json* conditions = Member(config, "Conditions");
    ReadCount(Member(conditions, "appOpens"), games.rtgMinLaunches, 1'000'000);
    if (const Json* minutes = Member(conditions, "activeMins"); minutes) {
        // The file counts minutes and the setting seconds: 5 is stored as 300. Starting from the
        // present value keeps it, in whole minutes, when the node is not an integer. At the cap
        // the product is 60,000,000, which fits a 32-bit int.
        int read = games.rtgMinSecs / 60;
        ReadCount(minutes, read, 1'000'000);
        games.rtgMinSecs = read * 60;
    }
    ReadCount(Member(conditions, "retention"), games.rtgRetention, 1'000'000);
    const Json* ios = Member(config, "IOSSpecific");
    ReadFlag(Member(ios, "nativeDialog"), games.rtgIOSNative);
    ReadFlag(Member(ios, "resetOnNewVer"), games.rtgIOSNewVerReset);
    if (auto url = Text(Member(config, "androidStoreUrl")))
        games.rtgUrl = *url;
}

void ParseRating(const Json& info, const RecGamesSource& source, RecommendedGames& games) {
    const Json* rate = Member(&info, "RateThisGame");
    const Json* config = Member(rate, "Config");
    // Without a Config object the rating is switched off, and the remaining rating fields keep
    // their defaults.
    if (!config || !config->is_object()) {
        games.rtgActive = false;
        engine::Log::Info(
            "RecGamesParser could not find RateThisGame, or Config node in "
            "downloaded json file.");
        return;
    }
    ReadFlag(Member(rate, "active"), games.rtgActive);
    engine::Log::Info(std::string("RecGames: rtgActive loaded = ") +
                      (games.rtgActive ? "True" : "False"));
    // Starting from true means an absent activeAndroid changes nothing. The platform flag can only
    // switch the rating off: active false with activeAndroid true stays inactive.
    bool platform = true;
    ReadFlag(Member(rate, "activeAndroid"), platform);
    if (!platform && games.rtgActive) {
        games.rtgActive = false;
        engine::Log::Info(
            "RecGames: rtgActive changed to false because of platform specific bool.");
    }
    // Settings and texts are read even when the rating is inactive, so the result carries them
    // either way.
    ParseConfig(config, source, games);
    ParseRatingTexts(rate, source.language, games);
    engine::Log::Info(std::string("Initialized recGames with rtgActive: ") +
                      (games.rtgActive ? "True" : "False") +
                      ", rtgMinLaunches: " + std::to_string(games.rtgMinLaunches) +
                      ", thanks txt: " + Printable(games.rtgThankYouText, 200));
}

}  // namespace

RecommendedGames ParseRecGames(const nlohmann::json& info, const RecGamesSource& source) {
    RecommendedGames games;
    games.versionType = source.versionType;
    games.version = source.version;
    const Json* recommended = Member(&info, "RecommendedGames");
    games.title = LocalizedText(Member(recommended, "title"), source, [&] {
        engine::Log::Info("Title RG for lang: " + source.language +
                          " not found. try to load default(" + source.fallbackLanguage + ") lang");
    });
    // The keys are settled before the apps are read, since a slot may take its data from an entry
    // with another name.
    const auto keys = AppKeys(recommended);
    games.app1 = ParseApp(recommended, keys[0], source);
    games.app2 = ParseApp(recommended, keys[1], source);
    games.app3 = ParseApp(recommended, keys[2], source);
    ParseRating(info, source, games);
    return games;
}

std::string RecGamesLanguage(std::string_view deviceLanguage) {
    static constexpr std::array<std::string_view, 17> kCodes{"af", "ar", "zh", "nl", "fr", "de",
                                                             "hu", "it", "ja", "ko", "pl", "pt",
                                                             "ro", "ru", "es", "sv", "tr"};
    std::string code;
    // Only the first two letters count: "PT-br" becomes "pt". The cast is needed because tolower
    // is undefined for negative values other than EOF.
    for (char c : deviceLanguage.substr(0, 2))
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // English is not in the list because it is the answer for whatever is not found: "da" and an
    // empty language both give "en".
    return std::find(kCodes.begin(), kCodes.end(), code) != kCodes.end() ? code : "en";
}

}  // namespace promo
