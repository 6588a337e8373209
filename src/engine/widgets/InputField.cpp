/*
 * Edits a string of UTF-8 text while the widget holds the input focus. A tap sets editing_ and
 * asks Input for the focus; Insert and KeyPress do nothing until then. Both build a changed copy
 * of the text and pass it to SetText, which raises onValueChanged. Enter and Escape only give up
 * the focus, while Blur clears editing_ and raises onEndEdit.
 */
#include "engine/widgets/InputField.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/Input.h"
#include "engine/Runtime.h"
#include "engine/scene/JsonValues.h"
#include "engine/widgets/Text.h"

namespace engine {
namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", stored as C3 A9,
// counts as one.
std::size_t CodePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

}  // namespace

void InputField::Configure(const nlohmann::json& s) {
    ReadValue(s, "text", text_);
    ReadValue(s, "placeholder", placeholder_);
    ReadValue(s, "characterLimit", limit_);
    ReadValue(s, "size", style_.size);
    ReadValue(s, "interactable", interactable_);
    ReadValue(s, "password", password_);
    ReadColor(s, "color", style_.color);
    ReadColor(s, "placeholderColor", placeholderColor_);
    style_.wrap = false;
    style_.hAlign = HAlign::Left;
    if (auto it = s.find("align"); it != s.end())
        style_.hAlign = ParseHAlign(it->get<std::string>());
}

void InputField::SetText(std::string text) {
    // Unchanged text raises no event, for example when Insert adds nothing because the limit is
    // reached.
    if (text == text_)
        return;
    text_ = std::move(text);
    onValueChanged.Raise(text_);
}

bool InputField::Focused() const {
    return Runtime::Exists() && Runtime::Current().GetInput().Focus() == this;
}

void InputField::OnTap(const PointerEvent&) {
    if (!interactable_ || Focused())
        return;
    editing_ = true;
    Runtime::Current().GetInput().SetFocus(this);
}

void InputField::Insert(const std::string& utf8) {
    if (!editing_)
        return;
    std::string next = text_;
    for (std::size_t i = 0; i < utf8.size();) {
        // One code point at a time, so the limit never splits a character.
        std::size_t len = 1;
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length of the sequence: C3 starts two bytes, E2 three, F0 four.
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        // Counted on the growing copy: with a limit of 5 and four characters present, inserting
        // "ab" adds only "a".
        if (limit_ && CodePoints(next) >= limit_)
            break;
        // Control characters such as tabs and line breaks are skipped, which keeps the entry on
        // one line.
        if (c >= 0x20)
            next += utf8.substr(i, len);
        i += len;
    }
    SetText(std::move(next));
}

void InputField::KeyPress(Key key) {
    if (!editing_)
        return;
    if (key == Key::Backspace && !text_.empty()) {
        std::string next = text_;
        // Removes the trailing continuation bytes first and the lead byte after them, so a whole
        // character goes at once.
        while (!next.empty() && (static_cast<unsigned char>(next.back()) & 0xC0) == 0x80)
            next.pop_back();
        if (!next.empty())
            next.pop_back();
        SetText(std::move(next));
    } else if (key == Key::Enter || key == Key::Escape) {
        Runtime::Current().GetInput().SetFocus(nullptr);
    }
}

void InputField::Blur() {
    if (!editing_)
        return;
    // Cleared before the event, so a handler that calls Blur again returns at once.
    editing_ = false;
    onEndEdit.Raise(text_);
}

void InputField::OnDisable() {
    // Checked first so that disabling this field does not take the focus from another widget.
    if (Focused())
        Runtime::Current().GetInput().SetFocus(nullptr);
}

void InputField::Draw(DrawContext& ctx) const {
    TextStyle style = style_;
    style.size *= ctx.scale;
    Rect box{ctx.rect.x + 16 * ctx.scale, ctx.rect.y, ctx.rect.w - 32 * ctx.scale, ctx.rect.h};
    // The caret blinks: shown for the first half of each second, hidden for the second.
    bool caret = editing_ && std::fmod(Runtime::Current().Time(), 1.0) < 0.5;
    if (text_.empty() && !editing_) {
        style.color = placeholderColor_;
        style.color.a *= ctx.opacity;
        ctx.renderer.DrawText(placeholder_, box, style);
        return;
    }
    style.color.a *= ctx.opacity;
    // A password shows one dot per character, never the text.
    std::string shown = password_ ? std::string() : text_;
    if (password_)
        for (std::size_t n = CodePoints(text_); n > 0; --n)
            shown += "\u2022";
    ctx.renderer.DrawText(caret ? shown + "|" : shown, box, style);
}

}  // namespace engine
