/*
 * Tests how the JSON of the recommended games becomes one RecommendedGames value, without files or
 * network. Info supplies a document with deliberate gaps and Source the language, the version and
 * a picture lookup, and each test parses them, some after changing a node. Gaps are filled by
 * different rules: app texts fall back to English, rating texts to built-in defaults, and values
 * of the wrong type leave a usable result.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "promo/RecGamesParser.h"

namespace promo {
namespace {

using Json = nlohmann::json;

RecGamesSource Source(const std::string& language) {
    RecGamesSource source;
    source.language = language;
    source.fallbackLanguage = "en";
    source.version = "7";
    // Takes the place of the search for picture files: an empty result means that there is no such
    // picture, and it is given for missing.png alone.
    source.picture = [](const std::string& name) {
        return name == "missing.png" ? std::string() : "Pictures/" + name;
    };
    return source;
}

Json Info() {
    // appsAndroid names the node of each app: app1 leads to cards, app2 is empty, and app3 leads
    // to a node whose normal picture can't be found. Some texts lack a language, such as the
    // German Title and the English Question.
    return Json::parse(R"({
      "RecommendedGames": {
        "title": {"en": "More games", "de": "Mehr Spiele"},
        "appsAndroid": {"app1": "cards", "app2": "", "app3": "missing"},
        "cards": {"appName": {"en": "Cards", "de": "Karten"}, "imgFileNameNormal": "c.png",
                  "imgFileNameSelected": "c2.png", "androidStoreUrl": "https://store/c"},
        "app2": {"appName": {"en": "Second"}, "imgFileNameNormal": "s.png",
                 "imgFileNameSelected": "s2.png"},
        "missing": {"appName": {"en": "Gone"}, "imgFileNameNormal": "missing.png",
                    "imgFileNameSelected": "m.png"}
      },
      "RateThisGame": {
        "active": true,
        "Config": {"minStars": 3, "force": false, "androidStoreUrl": "https://store/me",
                   "Conditions": {"appOpens": 5, "activeMins": 4, "retention": 2},
                   "imgStarEmptyFileName": "e.png", "imgStarFullFileName": "f.png"},
        "ThankYou": {"en": "Thanks!", "de": "Danke!"},
        "Title": {"en": "Rate it:"},
        "FeedbackPopup": {"Question": {"de": "Was stört dich?"}}
      }
    })");
}

TEST(RecGamesParserTest, TextsInTheLanguageWithTheFallbackForMissingOnes) {
    const RecommendedGames games = ParseRecGames(Info(), Source("de"));
    EXPECT_EQ(games.title, "Mehr Spiele");
    EXPECT_EQ(games.app1.appName, "Karten");
    // defaultAppName is read in the fallback language, whichever language is shown.
    EXPECT_EQ(games.app1.defaultAppName, "Cards");
    EXPECT_EQ(games.app2.appName, "Second") << "an empty key falls back to app2, in English";
    EXPECT_EQ(games.app1.imageSelected, "Pictures/c2.png");
    EXPECT_EQ(games.app1.storeUrl, "https://store/c");
    EXPECT_EQ(games.version, "7");
}

TEST(RecGamesParserTest, AnAppWithAMissingPictureIsNotShownButTheSetIsValid) {
    const RecommendedGames games = ParseRecGames(Info(), Source("en"));
    // Its picture lookup gave an empty path. One app without pictures does not make the whole set
    // invalid.
    EXPECT_FALSE(games.app3.Valid());
    EXPECT_TRUE(games.app1.Valid());
    EXPECT_TRUE(games.Valid());
}

TEST(RecGamesParserTest, RatingTextsHaveNoLanguageFallback) {
    const RecommendedGames german = ParseRecGames(Info(), Source("de"));
    EXPECT_EQ(german.rtgThankYouText, "Danke!");
    // The English "Rate it:" is in the document but is not used for German; the built-in text is.
    EXPECT_EQ(german.rtgTitleText, "Rate this game:")
        << "no German title: the default, not \"Rate it:\"";
    EXPECT_EQ(german.feedbackTitleText, "Was stört dich?");
    const RecommendedGames english = ParseRecGames(Info(), Source("en"));
    EXPECT_EQ(english.rtgTitleText, "Rate it:");
    // The Question has just a German text, so English keeps the default of a newly made
    // RecommendedGames.
    EXPECT_EQ(english.feedbackTitleText, RecommendedGames{}.feedbackTitleText);
}

TEST(RecGamesParserTest, PromptSettingsComeFromTheConfigNode) {
    const RecommendedGames games = ParseRecGames(Info(), Source("en"));
    EXPECT_TRUE(games.rtgActive);
    EXPECT_EQ(games.rtgMinStars, 3);
    EXPECT_EQ(games.rtgMinLaunches, 5);
    // activeMins counts minutes and the result seconds: 4 * 60 = 240.
    EXPECT_EQ(games.rtgMinSecs, 240);
    EXPECT_EQ(games.rtgRetention, 2);
    EXPECT_EQ(games.rtgUrl, "https://store/me");
    EXPECT_EQ(games.starFull, "Pictures/f.png");
}

TEST(RecGamesParserTest, PromptIsOffWithoutConfigOrOnAFalsePlatformFlag) {
    Json info = Info();
    // The platform's flag wins over the general one, which is still true in Info().
    info["RateThisGame"]["activeAndroid"] = false;
    EXPECT_FALSE(ParseRecGames(info, Source("en")).rtgActive);
    info["RateThisGame"].erase("Config");
    EXPECT_FALSE(ParseRecGames(info, Source("en")).rtgActive);
}

TEST(RecGamesParserTest, WrongTypesAndHugeNumbersKeepTheDefaults) {
    const Json info = Json::parse(R"({
      "RecommendedGames": {"title": 5, "app1": {"appName": [1], "imgFileNameNormal": {}}},
      "RateThisGame": {"active": "yes", "Config": {"minStars": "4", "force": 1,
        "Conditions": {"appOpens": -5, "activeMins": 99999999999, "retention": 1.5}}}
    })");
    const RecommendedGames games = ParseRecGames(info, Source("en"));
    EXPECT_EQ(games.title, "");
    EXPECT_FALSE(games.Valid());
    EXPECT_TRUE(games.rtgActive);
    EXPECT_FALSE(games.rtgForce);
    EXPECT_EQ(games.rtgMinStars, 4);
    // The negative count comes out as 0, not as -5.
    EXPECT_EQ(games.rtgMinLaunches, 0);
    // The minutes are capped at 1000000 before the multiplication, which gives 60000000 and still
    // fits an int.
    EXPECT_EQ(games.rtgMinSecs, 1'000'000 * 60);
    EXPECT_EQ(games.rtgRetention, 3);
    // An array at the top level gives an invalid set, not an exception.
    EXPECT_FALSE(ParseRecGames(Json::array(), Source("en")).Valid());
}

TEST(RecGamesParserTest, DeviceLanguagesWithoutTextsReadEnglish) {
    // The device reports upper-case codes, while the keys in the JSON are lower-case. A language
    // without texts, or none at all, becomes "en".
    EXPECT_EQ(RecGamesLanguage("DE"), "de");
    EXPECT_EQ(RecGamesLanguage("PT"), "pt");
    EXPECT_EQ(RecGamesLanguage("ZH"), "zh");
    EXPECT_EQ(RecGamesLanguage("EL"), "en") << "Greek";
    EXPECT_EQ(RecGamesLanguage(""), "en");
}

}  // namespace
}  // namespace promo
