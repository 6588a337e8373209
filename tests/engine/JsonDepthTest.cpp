// JSON read in one pass with a nesting limit: text nested to the limit is read whole, one level
// more anywhere in it refuses all of it, and broken text is refused as before.
#include <gtest/gtest.h>

#include <string>

#include "engine/JsonDepth.h"

namespace {

std::string Arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}
std::string Objects(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += "{\"a\":";
    text += "1";
    return text + std::string(depth, '}');
}

TEST(JsonDepthTest, TextNestedToTheLimitIsReadAndOneLevelMoreIsRefused) {
    struct Case {
        std::string text;
        bool read;
    };
    const Case cases[] = {
        {Arrays(5), true},
        {Arrays(6), false},
        {Objects(5), true},
        {Objects(6), false},
        {R"({"a":[1,2],"b":{"c":[[[3]]]}})", true},
        {R"({"a":[1,2],"b":{"c":[[[[3]]]]}})", false},  // the deep part comes after others
        {R"([1,[2,[3,[4,[5]]]],{"x":1}])", true},
        {R"({"a":)", false},
        {"", false},
        {"17", true},
    };
    for (const auto& c : cases) {
        auto value = engine::ParseJsonBounded(c.text, 5);
        EXPECT_EQ(!value.is_discarded(), c.read) << c.text;
        if (c.read)
            EXPECT_EQ(value.dump(), nlohmann::json::parse(c.text).dump()) << c.text;
    }
    EXPECT_FALSE(engine::ParseJsonBounded(Arrays(engine::kMaxJsonDepth)).is_discarded());
    EXPECT_TRUE(engine::ParseJsonBounded(Arrays(engine::kMaxJsonDepth + 1)).is_discarded());
}

}  // namespace
