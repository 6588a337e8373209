/*
 * Checks the settings parser on text in memory, then the reading of real files. Parsing yields the
 * settings in file order with their line numbers, or an empty result and a message in the error
 * string, and the tests look at both outcomes.
 */
#include "ConfigFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace server {
namespace {

TEST(ConfigFileTest, ReadsSettingsAndSkipsCommentsAndBlankLines) {
    std::string error;
    const auto settings = ParseConfig(
        "# the service's settings\n"
        "\n"
        "listen = 127.0.0.1:8080\r\n"
        "   # indented comment\n"
        "db=/var/lib/checkers-server/checkers.db\n"
        "  title-id  =  my title  \n"
        "#rate-limit = 100\n"
        "turn-seconds = 30",
        error);
    ASSERT_TRUE(settings) << error;
    ASSERT_EQ(settings->size(), 4u);
    EXPECT_EQ((*settings)[0].key, "listen");
    EXPECT_EQ((*settings)[0].value, "127.0.0.1:8080");
    EXPECT_EQ((*settings)[0].line, 3);
    EXPECT_EQ((*settings)[1].value, "/var/lib/checkers-server/checkers.db");
    // Blanks inside a value stay; those around it go.
    EXPECT_EQ((*settings)[2].key, "title-id");
    EXPECT_EQ((*settings)[2].value, "my title");
    EXPECT_EQ((*settings)[3].key, "turn-seconds");
    // The last line ends without a newline and must still be read.
    EXPECT_EQ((*settings)[3].line, 8);
}

TEST(ConfigFileTest, RefusesLinesThatAreNoSettingWithTheirNumber) {
    struct Case {
        const char* text;
        // Only a part of the message, since it is searched for and not compared whole. For a name
        // set twice, the line given is that of the second setting.
        const char* error;
    } cases[] = {
        {"listen 127.0.0.1:8080\n", "line 1: not a setting"},
        {"# fine\nlisten = 1:2\n= value\n", "line 3: \"\" is not a setting name"},
        {"--listen = 1:2\n", "line 1: \"--listen\" is not a setting name"},
        {"max body = 10\n", "line 1: \"max body\" is not a setting name"},
        {"db =\n", "line 1: db has no value"},
        {"db = a\n\ndb = b\n", "line 3: db is set twice"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseConfig(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
}

TEST(ConfigFileTest, AFileThatCannotBeReadOrIsWrongIsNamedInTheError) {
    // The process id keeps test runs that overlap on one machine out of each other's directory.
    const auto dir =
        std::filesystem::temp_directory_path() / ("checkers-config-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_FALSE(ReadConfigFile(dir / "missing.conf", error));
    EXPECT_NE(error.find("missing.conf: cannot be read"), std::string::npos) << error;

    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(dir / "bad.conf") << "listen = 1:2\nthreads\n";
    EXPECT_FALSE(ReadConfigFile(dir / "bad.conf", error));
    EXPECT_NE(error.find("bad.conf line 2: not a setting"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace server
