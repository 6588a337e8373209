/*
 * Drives the localization service through its life on small files written by each test: start
 * under a device language, look-ups, a change of language, and start with damaged or missing
 * files. Starting reads English first and the device's language over it, so keys the second file
 * lacks still answer in English, whereas ChangeLanguage leaves just the new language's texts.
 * Problems show up as log lines and a default text, not as a stop. A test that needs several
 * services destroys one and runs a frame before it starts the next.
 */
#include <gtest/gtest.h>

#include "LocalizationFixture.h"

namespace ui::test {
namespace {

constexpr const char* kNotFound = "Localized Text not found";

class LocalizationServiceTest : public LocalizationFixture {
  protected:
    LocalizationServiceTest() {
        // The three files differ on purpose: "only_english" is in English alone, German has
        // "greeting" twice, and Portuguese has nothing but "btn_home". That makes it visible which
        // file a text came from.
        WriteLoca("EN", R"([{"key": "btn_home", "value": "Home"},
                            {"key": "only_english", "value": "English only"},
                            {"key": "greeting", "value": "Hello"}])");
        WriteLoca("DE", R"([{"key": "btn_home", "value": "Menü"},
                            {"key": "greeting", "value": "Hallo"},
                            {"key": "greeting", "value": "Guten Tag"}])");
        WriteLoca("PT(BR)", R"([{"key": "btn_home", "value": "Início"}])");
    }
};

TEST_F(LocalizationServiceTest, DeviceLanguageOverEnglish) {
    struct Case {
        const char* device;
        LocalizationLanguages active;
        const char* home;
        const char* greeting;
    };
    const Case cases[] = {
        {"de", LocalizationLanguages::German, "Menü", "Guten Tag"},  // later entry wins
        {"pt_BR", LocalizationLanguages::Portuguese, "Início", "Hello"},
        {"en", LocalizationLanguages::English, "Home", "Hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        LocalizationService& service = StartService(c.device);
        EXPECT_TRUE(service.IsAvailable());
        EXPECT_EQ(service.GetActiveLanguage(), c.active);
        EXPECT_EQ(service.GetLocalizedValue("btn_home"), c.home);
        EXPECT_EQ(service.GetLocalizedValue("greeting"), c.greeting);
        // A key the device language lacks answers in English.
        EXPECT_EQ(service.GetLocalizedValue("only_english"), "English only");
        // The next round adds a service of its own, so this one is destroyed and a frame is run
        // for the removal before the loop goes on.
        engine::Destroy(service.Object());
        Frames(1);
    }
    // Holds for all three rounds together: neither the English file nor a device language's file
    // was missing.
    EXPECT_FALSE(Logged("Failed to load Loca"));
}

TEST_F(LocalizationServiceTest, UnknownDeviceLanguageReadsEnglishTwice) {
    LocalizationService& service = StartService("ja_JP.UTF-8");
    // The active language stays SystemLanguage instead of turning into English; it is the file
    // code that falls back to "EN". The English file is therefore also the one read for the device
    // language.
    EXPECT_EQ(service.GetActiveLanguage(), LocalizationLanguages::SystemLanguage);
    EXPECT_EQ(LocalizationService::GetLanguageShort(LocalizationLanguages::SystemLanguage), "EN");
    EXPECT_EQ(service.GetLocalizedValue("btn_home"), "Home");
    EXPECT_EQ(CountLogged("Failed to load Loca"), 0);
}

TEST_F(LocalizationServiceTest, LanguageCodes) {
    EXPECT_EQ(LocalizationService::GetLanguageShort(LocalizationLanguages::German), "DE");
    EXPECT_EQ(LocalizationService::GetLanguageShort(LocalizationLanguages::English), "EN");
    EXPECT_EQ(LocalizationService::GetLanguageShort(LocalizationLanguages::French), "FR");
    EXPECT_EQ(LocalizationService::GetLanguageShort(LocalizationLanguages::Spanish), "ES");
    EXPECT_EQ(LocalizationService::GetLanguageShort(LocalizationLanguages::Portuguese), "PT(BR)");
    EXPECT_EQ(LocalizationService::GetLanguageShort(LocalizationLanguages::Italian), "IT");
    // The device's own language names the files of a language the game has.
    engine::Device::Get().SetLanguageOverride("it");
    // SystemLanguage is resolved through the device at the time of the call: "it" gives "IT" here,
    // while the Japanese device of the test above gave "EN". No service object is needed for this.
    EXPECT_EQ(LocalizationService::GetSystemLanguage(), LocalizationLanguages::Italian);
    EXPECT_EQ(LocalizationService::GetLanguageShort(LocalizationLanguages::SystemLanguage), "IT");
}

TEST_F(LocalizationServiceTest, FailedLookUpsAnswerTheDefaultText) {
    // No frame runs between adding the component and asking it, so the service has not started and
    // has no table yet.
    auto& early = NewObject("Early").AddComponent<LocalizationService>();
    EXPECT_EQ(early.GetLocalizedValue("btn_home"), kNotFound);
    EXPECT_TRUE(Logged("Loca call before initialized"));
    engine::Destroy(early.Object());
    Frames(1);

    LocalizationService& service = StartService("en");
    EXPECT_EQ(service.GetLocalizedValue(""), kNotFound);
    EXPECT_TRUE(Logged("Empty key"));
    EXPECT_EQ(service.GetLocalizedValue("no_such_key"), kNotFound);
    EXPECT_TRUE(Logged("Invalid localization Key no_such_key"));
    // White space inside a key never counts.
    EXPECT_EQ(service.GetLocalizedValue("btn_home "), "Home");
    // Spaces, tabs and line ends are dropped anywhere in the key, not just at its ends, so this
    // becomes "btn_home".
    EXPECT_EQ(service.GetLocalizedValue(" btn_\thome\n"), "Home");
    EXPECT_EQ(service.GetLocalizedValue("no such key"), kNotFound);
    // The log names the key without its spaces, which shows that the look-up uses the stripped
    // form.
    EXPECT_TRUE(Logged("Invalid localization Key nosuchkey"));
}

TEST_F(LocalizationServiceTest, ChangeLanguageDropsTheEnglishFallBack) {
    auto& early = NewObject("Early").AddComponent<LocalizationService>();
    // Before its start the service refuses the change, and the refused call does not make it
    // available either.
    early.ChangeLanguage(LocalizationLanguages::German);
    EXPECT_TRUE(Logged("Localization service is not initialized"));
    EXPECT_FALSE(early.IsAvailable());
    engine::Destroy(early.Object());
    Frames(1);

    LocalizationService& service = StartService("en");
    int raised = 0;
    auto subscription = service.OnLanguageChanged.Subscribe([&] { ++raised; });
    // Asking for the language already in use is logged and raises no event, so listeners don't
    // refresh for nothing.
    service.ChangeLanguage(LocalizationLanguages::English);
    EXPECT_TRUE(Logged("Language already active"));
    EXPECT_EQ(raised, 0);

    service.ChangeLanguage(LocalizationLanguages::German);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(service.GetActiveLanguage(), LocalizationLanguages::German);
    EXPECT_EQ(service.GetLocalizedValue("btn_home"), "Menü");
    // After starting in German this key would answer in English; after a change to German it is
    // gone, because the English texts are not read again underneath.
    EXPECT_EQ(service.GetLocalizedValue("only_english"), kNotFound);
}

class BrokenFilesTest : public LocalizationFixture {};

TEST_F(BrokenFilesTest, DamagedDeviceFileIsReportedAndEnglishStays) {
    WriteLoca("EN", R"([{"key": "btn_home", "value": "Home"}])");
    for (const char* damaged : {R"([{"key": "btn_home", "value": "Menü"})",  // cut short
                                R"({"key": "btn_home", "value": "Menü"})",   // not an array
                                "", "\xff\xfe garbage"}) {
        SCOPED_TRACE(damaged);
        WriteLoca("DE", damaged);
        // Each round expects the same log line, so the lines of the round before must go or they
        // would satisfy the check.
        lines_.clear();
        LocalizationService& service = StartService("de");
        // A file that exists but can't be parsed says "Failed to read"; a file that isn't there
        // says "Failed to load". The tests tell the two cases apart by this wording.
        EXPECT_TRUE(Logged("Failed to read Loca: Loca/localizedText_DE"));
        EXPECT_TRUE(service.IsAvailable());
        EXPECT_EQ(service.GetLocalizedValue("btn_home"), "Home");
        engine::Destroy(service.Object());
        Frames(1);
    }
}

TEST_F(BrokenFilesTest, InvalidEntriesAreSkipped) {
    // The text starts with a UTF-8 byte order mark, which must not keep the array from being
    // parsed. The bad entries are one without a key, one with an empty key, one whose value is a
    // number, and one that is no object at all.
    WriteLoca("EN",
              "\xEF\xBB\xBF"
              R"([{"value": "x"},
                                        {"key": "", "value": "empty key"},
                                        {"key": "number", "value": 7},
                                        "text",
                                        {"key": "kept", "value": "Kept"}])");
    LocalizationService& service = StartService("en");
    EXPECT_EQ(CountLogged("Invalid Entry"), 8);  // four bad entries, file read twice
    // Reading the file twice still leaves one entry, since the second pass writes to the same key.
    EXPECT_EQ(service.LocalizedText.size(), 1u);
    EXPECT_EQ(service.GetLocalizedValue("kept"), "Kept");
}

TEST_F(BrokenFilesTest, MissingFilesLeaveTheTableAsItIs) {
    // No English file is written in this test, so the French texts have to fill the table alone.
    WriteLoca("FR", R"([{"key": "btn_home", "value": "Menu"}])");
    LocalizationService& french = StartService("fr");
    EXPECT_TRUE(Logged("Failed to load Loca: Loca/localizedText_EN"));
    EXPECT_EQ(french.GetLocalizedValue("btn_home"), "Menu");
    engine::Destroy(french.Object());
    Frames(1);

    lines_.clear();
    LocalizationService& spanish = StartService("es");
    EXPECT_TRUE(Logged("Failed to load Loca: Loca/localizedText_EN"));
    EXPECT_TRUE(Logged("Failed to load Loca: Loca/localizedText_ES"));
    // With neither file present the service still counts as started; its look-ups just find
    // nothing.
    EXPECT_TRUE(spanish.IsAvailable());
    EXPECT_EQ(spanish.GetLocalizedValue("btn_home"), kNotFound);
}

}  // namespace
}  // namespace ui::test
