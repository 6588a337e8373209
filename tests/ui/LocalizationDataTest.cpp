/*
 * Checks the shipped localization files and the parser that reads them, without starting a
 * service. ShippedFile turns a language's JSON into a map from key to text and reports bad or
 * repeated entries on the way. The first test then compares the other languages with English in
 * both directions, with Placeholders making sure the format markers agree. The remaining tests
 * look up a sample of keys in the English map and feed Parse damaged input that must give no
 * result.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>

#include "engine/AtomicFile.h"
#include "engine/Log.h"
#include "ui/localization/LocalizationService.h"

namespace ui::test {
namespace {

using Texts = std::map<std::string, std::string>;

// The shipped file of a language, read the way the game reads it; every entry must be valid
// and every key unique.
Texts ShippedFile(const std::string& code) {
    const std::string name = "Loca/localizedText_" + code;
    auto text =
        engine::ReadWholeFile(std::filesystem::path(CHECKERS_ASSETS_DIR) / (name + ".json"));
    // EXPECT rather than ASSERT, because gtest's fatal assertions can't be used in a function that
    // returns a value. The failure is recorded and the caller gets an empty map.
    EXPECT_TRUE(text) << name;
    if (!text)
        return {};
    auto data = LocalizationService::Parse(*text, name);
    EXPECT_TRUE(data) << name;
    Texts texts;
    if (!data)
        return texts;
    for (auto& entry : data->items) {
        EXPECT_FALSE(entry.key.empty()) << name << ": an entry without a key or text";
        // emplace keeps the first text of a repeated key and returns false in second, which is
        // what turns a duplicate into a failure.
        EXPECT_TRUE(texts.emplace(entry.key, entry.value).second) << name << ": " << entry.key;
    }
    return texts;
}

// "%d", "%s", "{0}", ... wherever they appear.
std::multiset<std::string> Placeholders(const std::string& text) {
    // A multiset ignores order, so a translation may move its markers, but it still counts
    // repeats: two "%d" in English need two in the translation.
    std::multiset<std::string> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'd' || text[i + 1] == 's')) {
            found.insert(text.substr(i, 2));
        } else if (text[i] == '{') {
            std::size_t j = i + 1;
            // The cast is needed for UTF-8 texts, whose bytes above 127 can be negative as char, a
            // value isdigit must not get. In "{0}" j stops at 2 and three characters are taken;
            // "{}" has no digit and is not counted.
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
                ++j;
            if (j > i + 1 && j < text.size() && text[j] == '}')
                found.insert(text.substr(i, j - i + 1));
        }
    }
    return found;
}

TEST(LocalizationData, EveryLanguageHasEveryEnglishText) {
    const Texts english = ShippedFile("EN");
    // With an empty English map the loops over its keys would pass without checking anything, so
    // the test ends here.
    ASSERT_FALSE(english.empty());
    for (auto& [key, value] : english)
        EXPECT_FALSE(value.empty()) << "EN: " << key;

    for (const char* code : {"DE", "FR", "ES", "PT(BR)", "IT"}) {
        SCOPED_TRACE(code);
        const Texts texts = ShippedFile(code);
        for (auto& [key, value] : english) {
            auto it = texts.find(key);
            if (it == texts.end()) {
                ADD_FAILURE() << code << " lacks " << key;
                // Going on to the next key lets one run list all the texts a language lacks.
                continue;
            }
            EXPECT_FALSE(it->second.empty()) << code << ": " << key;
            EXPECT_EQ(Placeholders(it->second), Placeholders(value)) << code << ": " << key;
        }
        // The opposite direction: together with the loop above this requires the key sets to be
        // equal.
        for (auto& [key, value] : texts)
            EXPECT_TRUE(english.count(key)) << code << " has " << key << ", English has not";
    }
}

// The keys the game's code asks for by name, sampled across the screens.
TEST(LocalizationData, KeysTheCodeAsksFor) {
    const Texts english = ShippedFile("EN");
    for (const char* key : {"title_ruleset_brazilian",
                            "title_ruleset_english",
                            "difficulty_easy_name",
                            "difficulty_normal_name",
                            "difficulty_hard_name",
                            "share_subject",
                            "share_header",
                            "share_body",
                            "btn_home",
                            "btn_mp_surrender",
                            "audio_on",
                            "audio_off",
                            "line_rank_unranked",
                            "draw_description_start",
                            "draw_description_end",
                            "txt_win_condition_draw",
                            "txt_win_condition_timeout_self",
                            "pop_txt_updateavailable",
                            "pop_titel_updateavailable",
                            "about_gametitle",
                            "contact_subject",
                            "contact_header",
                            "contact_footer",
                            "playfab_accountcreation_invalidemailaddress",
                            "playfab_displayname_profanedisplayname",
                            "title_pop_genericError",
                            "btn_confirm"})
        EXPECT_TRUE(english.count(key)) << key;
    EXPECT_NE(english.at("txt_win_condition_draw").find("%d"), std::string::npos);
}

TEST(LocalizationParseTest, DamagedFilesAreRefusedNotFatal) {
    engine::LogSinkScope quiet([](engine::LogLevel, std::string_view) {});
    // Found by fuzzing: a number too large for any type, and nesting past any stack.
    for (const std::string& text : {std::string(R"([{"key":"a","value":"b","n":222222E62222}])"),
                                    std::string(200000, '[') + std::string(200000, ']')})
        EXPECT_FALSE(LocalizationService::Parse(text, "damaged")) << text.substr(0, 40);
}

}  // namespace
}  // namespace ui::test
