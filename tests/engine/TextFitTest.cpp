// The text layout rule on a renderer with a plain monospaced measure: every character is half
// the size wide, a line is the size high, wrapping is greedy at spaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine/widgets/TextFit.h"

namespace engine::test {
namespace {

class MonospacedRenderer final : public NullRenderer {
  public:
    std::optional<Vec2> MeasureText(const std::string& text, const TextStyle& style,
                                    float wrapWidth) override {
        const float glyph = style.size / 2;
        std::size_t lines = 1, longest = 0, line = 0;
        std::istringstream words(text);
        for (std::string word; words >> word;) {
            const std::size_t with = line ? line + 1 + word.size() : word.size();
            if (wrapWidth > 0 && line && static_cast<float>(with) * glyph > wrapWidth) {
                ++lines;
                line = word.size();
            } else {
                line = with;
            }
            longest = std::max(longest, line);
        }
        return Vec2{static_cast<float>(longest) * glyph, static_cast<float>(lines) * style.size};
    }
};

TEST(TextFit, ShrinksWithinTheMinimumThenWrapsAndNeverBreaksAWord) {
    struct Case {
        const char* text;
        Vec2 box;
        bool wrap;
        float minSize;
        TextFit expected;
    } cases[] = {
        // 8 characters of 20 at size 40: fits as it is.
        {"Unranked", {200, 50}, true, 28, {40, false, true}},
        // 14 characters in 240: shrinks to a size of about 34 on one line.
        {"Remis annehmen", {240, 50}, true, 28, {40 * 0.94f * 0.94f * 0.94f, false, true}},
        // Too long for one line even at the minimum: two lines, at the largest size they fit.
        {"Buscar adversario", {200, 100}, true, 28, {40, true, true}},
        {"Buscar adversario",
         {160, 100},
         true,
         28,
         {40 * 0.94f * 0.94f * 0.94f * 0.94f, true, true}},
        // The same without wrapping overflows at the minimum.
        {"Buscar adversario", {200, 100}, false, 28, {28, false, false}},
        // A word wider than the box is never broken: it overflows.
        {"Unranked", {100, 200}, true, 28, {28, true, false}},
        // A paragraph box (three lines and more) wraps at the full size.
        {"one two three four five", {240, 160}, true, 28, {40, true, true}},
    };
    MonospacedRenderer renderer;
    for (const Case& c : cases) {
        TextStyle style;
        style.size = 40;
        style.wrap = c.wrap;
        const TextFit fit = FitText(renderer, c.text, c.box, style, c.minSize);
        EXPECT_NEAR(fit.size, c.expected.size, 0.01f) << c.text;
        EXPECT_EQ(fit.wrap, c.expected.wrap) << c.text;
        EXPECT_EQ(fit.fits, c.expected.fits) << c.text;
    }
}

TEST(TextFit, ARendererThatCannotMeasureGetsTheStyleAsItIs) {
    NullRenderer renderer;
    TextStyle style;
    style.size = 40;
    const TextFit fit = FitText(renderer, "a very long text indeed", {10, 10}, style, 20);
    EXPECT_EQ(fit.size, 40);
    EXPECT_TRUE(fit.fits);
}

}  // namespace
}  // namespace engine::test
