/*
 * Checks how version texts are split into three numbers and how a database record becomes a pair
 * of versions. Both give an empty optional on bad input and explain it in the log, so the refusal
 * tests collect the log lines and compare them exactly.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "online/Versions.h"

namespace online {
namespace {

using nlohmann::json;

struct Logged : ::testing::Test {
    Logged()
        : sink_([this](engine::LogLevel, std::string_view line) { lines.emplace_back(line); }) {}
    std::vector<std::string> lines;
    // Declared after lines, so the sink is gone before the list it writes to.
    engine::LogSinkScope sink_;
};

TEST(ParseVersion, ReadsThreeDecimalNumbers) {
    EXPECT_EQ(ParseVersion("1.4.2"), (VersionNumber{1, 4, 2}));
    EXPECT_EQ(ParseVersion("1.10.0"), (VersionNumber{1, 10, 0}));
    EXPECT_EQ(ParseVersion("0.0.0"), (VersionNumber{0, 0, 0}));
    // 9 < 10 decides here; as text, 1.10.0 would sort first.
    EXPECT_LT(*ParseVersion("1.9.5"), *ParseVersion("1.10.0"));
    EXPECT_LT(*ParseVersion("1.3.9"), *ParseVersion("1.4.2"));
}

using ParseVersionRefusal = Logged;

// An empty text fails on its length, an empty part on its reading. Signs, spaces and trailing
// letters are refused too, and the last number is too large for a 32-bit int.
TEST_F(ParseVersionRefusal, NamesTheLengthOrThePartThatDoesNotRead) {
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        {"1.4", "Invalid Version length"},
        {"1.4.2.0", "Invalid Version length"},
        {"", "Invalid Version length"},
        {"1.x.2", "Failed to parse version: x"},
        {"1..2", "Failed to parse version: "},
        {"1.4.-2", "Failed to parse version: -2"},
        {"1.4.+2", "Failed to parse version: +2"},
        {"1.4.2 ", "Failed to parse version: 2 "},
        {"1.4.2b", "Failed to parse version: 2b"},
        {"1.4.99999999999", "Failed to parse version: 99999999999"},
    };
    for (const Case& c : cases) {
        lines.clear();
        EXPECT_EQ(ParseVersion(c.text), std::nullopt) << c.text;
        EXPECT_EQ(lines, std::vector<std::string>{c.line}) << c.text;
    }
}

using VersionsRecord = Logged;

TEST_F(VersionsRecord, NeedsBothChildrenAsVersionTexts) {
    auto read = Versions::FromValue(json{{"multiplayer", "1.4.2"}, {"available", "1.5.0"}});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Multiplayer, "1.4.2");
    EXPECT_EQ(read->Available, "1.5.0");
    EXPECT_EQ(read->ToString(), "MultiplayerVersion: 1.4.2\nAvailableVersion: 1.5.0");
    EXPECT_TRUE(lines.empty());

    // The final line comes with each refusal, and a line before it names the cause. A number in
    // place of a text gives the final line alone, and an array counts as missing children.
    struct Case {
        json value;
        std::vector<std::string> lines;
    } cases[] = {
        {json(), {"record is null", "Invalid data ?"}},
        {json{{"multiplayer", "1.4.2"}}, {"some path's are missing", "Invalid data ?"}},
        {json{{"available", "1.4.2"}}, {"some path's are missing", "Invalid data ?"}},
        {json::array({"1.4.2", "1.5.0"}), {"some path's are missing", "Invalid data ?"}},
        {json{{"multiplayer", 1}, {"available", "1.5.0"}}, {"Invalid data ?"}},
        {json{{"multiplayer", "1.4"}, {"available", "1.5.0"}},
         {"Invalid Version length", "Invalid data ?"}},
        {json{{"multiplayer", "1.4.2"}, {"available", "one.5.0"}},
         {"Failed to parse version: one", "Invalid data ?"}},
    };
    for (const Case& c : cases) {
        lines.clear();
        EXPECT_EQ(Versions::FromValue(c.value), std::nullopt) << c.value.dump();
        EXPECT_EQ(lines, c.lines) << c.value.dump();
    }
}

}  // namespace
}  // namespace online
