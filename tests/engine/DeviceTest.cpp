/*
 * Checks how a device picks its language, keeps its id and reports system and screen values. The
 * language test changes variables of the whole process and the id test writes to a temporary
 * folder, so each removes what it set.
 */
#include "engine/platform/Device.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>

#include "engine/AtomicFile.h"

namespace engine {
namespace {

TEST(DeviceTest, LanguageCodesFromLocalesAndFlags) {
    struct Case {
        const char* in;
        std::optional<std::string> out;
    };
    // A code is two letters, ended by a separator or the end of the text, and comes back in
    // capitals: "pt-BR" gives "PT", while "deu" is too long and "1x" has a digit.
    for (const Case& c :
         {Case{"de_DE.UTF-8", "DE"}, Case{"pt-BR", "PT"}, Case{"en", "EN"}, Case{"fr.UTF-8", "FR"},
          Case{"sr@latin", "SR"}, Case{"Es", "ES"}, Case{"C", std::nullopt},
          Case{"POSIX", std::nullopt}, Case{"C.UTF-8", std::nullopt}, Case{"deu", std::nullopt},
          Case{"1x", std::nullopt}, Case{"", std::nullopt}}) {
        EXPECT_EQ(Device::LanguageCode(c.in), c.out) << c.in;
    }
}

TEST(DeviceTest, LanguageComesFromTheFlagThenTheEnvironment) {
    ::setenv("LC_ALL", "", 1);
    ::setenv("LC_MESSAGES", "", 1);
    ::setenv("LANG", "pt_BR.UTF-8", 1);
    Device device;
    // Empty variables count as unset, so LANG decides.
    EXPECT_EQ(device.Language(), "PT");
    ::setenv("LC_ALL", "de_AT.UTF-8", 1);
    // The same object sees the change, so the language must not be cached.
    EXPECT_EQ(device.Language(), "DE");
    ::setenv("LC_ALL", "C", 1);
    // "C" names no language but still hides LANG: the answer is the default EN, not PT.
    EXPECT_EQ(device.Language(), "EN");
    device.SetLanguageOverride("not-a-code");
    // An override that is no code is ignored.
    EXPECT_EQ(device.Language(), "EN");
    device.SetLanguageOverride("ru");
    EXPECT_EQ(device.Language(), "RU");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::unsetenv("LANG");
}

TEST(DeviceTest, IdIsKeptAcrossRunsAndADamagedFileIsReplaced) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("device-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::string first;
    {
        Device device;
        device.LoadId(dir);
        first = device.Id();
        EXPECT_EQ(first.size(), 32u);
        EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
    {
        Device device;
        device.LoadId(dir);
        EXPECT_EQ(device.Id(), first);
        EXPECT_NE(Device().Id(), first);  // a fresh in-memory id is a new one
    }
    // A file that holds no valid id is kept under a numbered name, and a new id is stored in its
    // place.
    ASSERT_TRUE(WriteFileAtomically(dir / "device_id", "garbage"));
    Device device;
    device.LoadId(dir);
    EXPECT_EQ(device.Id().size(), 32u);
    EXPECT_NE(device.Id(), first);
    EXPECT_EQ(ReadWholeFile(dir / "device_id"), device.Id() + "\n");
    EXPECT_EQ(ReadWholeFile(dir / "device_id.damaged-1"), "garbage");
    std::filesystem::remove_all(dir);
}

TEST(DeviceTest, SystemAndScreen) {
    Device device;
    EXPECT_EQ(device.OperatingSystem().rfind("Linux ", 0), 0u);
    EXPECT_FALSE(device.Model().empty());
    device.SetScreenSize(540, 960);
    EXPECT_EQ(device.ScreenWidth(), 540);
    EXPECT_EQ(device.ScreenHeight(), 960);
}

}  // namespace
}  // namespace engine
