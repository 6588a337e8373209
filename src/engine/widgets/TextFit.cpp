/*
 * Finds a font size and wrapping for a text by measuring it at smaller and smaller sizes. FitText
 * picks the order in which wrapping and shrinking are tried, Shrink walks through the sizes, and
 * FitsAt judges a single one. FindTextOverflows runs the same fitting over the draw order and
 * collects the texts for which it fails.
 */
#include "engine/widgets/TextFit.h"

#include <algorithm>

#include "engine/render/DrawOrder.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Text.h"

namespace engine {
namespace {

// Lines are measured at the font's full height; the glyphs of a line sit well inside it, so
// a box may be a little lower than that.
constexpr float kHeightSlack = 1.15f;
constexpr float kStep = 0.94f;

// Measures each piece between spaces and line breaks on its own, unwrapped. A piece that cannot be
// measured counts as fitting.
bool WordsFit(Renderer& r, const std::string& utf8, float width, const TextStyle& style) {
    std::size_t start = 0;
    while (start < utf8.size()) {
        std::size_t end = utf8.find_first_of(" \n", start);
        if (end == std::string::npos)
            end = utf8.size();
        if (end > start) {
            auto size = r.MeasureText(utf8.substr(start, end - start), style, 0.0f);
            if (size && size->x > width)
                return false;
        }
        start = end + 1;
    }
    return true;
}

bool FitsAt(Renderer& r, const std::string& utf8, Vec2 box, TextStyle style, bool wrap) {
    style.wrap = wrap;
    // Wrapping cannot help a word wider than the box, so such a size is rejected before the whole
    // text is measured.
    if (wrap && !WordsFit(r, utf8, box.x, style))
        return false;
    // The half unit absorbs rounding: a box 40 high accepts up to 46.5.
    auto size = r.MeasureText(utf8, style, wrap ? box.x : 0.0f);
    return !size || (size->x <= box.x + 0.5f && size->y <= box.y * kHeightSlack + 0.5f);
}

// The first size from the style's down to minSize that fits; none when none does.
std::optional<float> Shrink(Renderer& r, const std::string& utf8, Vec2 box, TextStyle style,
                            float minSize, bool wrap) {
    // The max makes the last try land exactly on minSize, where the loop ends: from 20 down to 14
    // it tries 20, 18.8, about 17.7, 16.6, 15.6, 14.7 and then 14.
    for (float size = style.size;; size = std::max(minSize, size * kStep)) {
        style.size = size;
        if (FitsAt(r, utf8, box, style, wrap))
            return size;
        if (size <= minSize)
            return std::nullopt;
    }
}

std::string PathOf(const SceneObject& o) {
    std::string path = o.Name();
    for (const SceneObject* p = o.Parent(); p; p = p->Parent())
        path = p->Name() + "/" + path;
    return path;
}

}  // namespace

TextFit FitText(Renderer& r, const std::string& utf8, Vec2 box, const TextStyle& style,
                float minSize) {
    // A minimum above the style's size must not enlarge the text.
    minSize = std::min(minSize, style.size);
    if (utf8.empty() || !r.MeasureText("M", style, 0.0f))
        return {style.size, style.wrap, true};
    const bool oneLine = utf8.find('\n') == std::string::npos;
    // A single line that fits at full size needs no wrapping, whatever the style says.
    if (oneLine && FitsAt(r, utf8, box, style, false))
        return {style.size, false, true};
    const auto line = r.MeasureText("M", style, 0.0f);
    // Paragraphs (boxes of three lines or more) wrap at their size before they shrink; labels
    // shrink before they wrap.
    const bool tall = line && box.y >= 3.0f * line->y;
    // Text with line breaks also takes this path when wrapping is allowed, even in a low box.
    if (style.wrap && (tall || !oneLine))
        if (auto size = Shrink(r, utf8, box, style, minSize, true))
            return {*size, true, true};
    // A one-line text is shrunk unwrapped here; a text with line breaks keeps the style's
    // wrapping.
    if (auto size = Shrink(r, utf8, box, style, minSize, !oneLine && style.wrap))
        return {*size, !oneLine && style.wrap, true};
    // Reached when the unwrapped line was too large even at minSize, so wrapping starts over from
    // the full size.
    if (style.wrap)
        if (auto size = Shrink(r, utf8, box, style, minSize, true))
            return {*size, true, true};
    return {minSize, style.wrap, false};
}

std::vector<TextOverflow> FindTextOverflows(const SceneManager& scenes, Renderer& renderer) {
    std::vector<TextOverflow> out;
    for (const DrawItem& item : BuildDrawOrder(scenes)) {
        if (item.opacity <= 0.0f || item.rect.w < 1.0f || item.rect.h < 1.0f)
            continue;
        for (const auto& c : item.object->Components()) {
            const auto* text = dynamic_cast<const Text*>(c.get());
            if (!text || !text->Enabled() || text->Value().empty())
                continue;
            TextStyle style = text->Style();
            // Size and minimum are scaled as in Text::Draw, so the check judges the size that
            // would be drawn.
            style.size *= item.scale;
            if (!FitText(renderer, text->Value(), {item.rect.w, item.rect.h}, style,
                         text->MinSize() * item.scale)
                     .fits)
                out.push_back({PathOf(*item.object), text->Value()});
        }
    }
    return out;
}

}  // namespace engine
