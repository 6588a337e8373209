// Image, text, button, toggle, progress bar: the small widgets.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/Runtime.h"
#include "engine/render/Renderer.h"
#include "engine/scene/JsonValues.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/ProgressBar.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"

namespace engine {

// "alpha" is read after "color" and so replaces the alpha that the colour brought along.
void Graphic::Configure(const nlohmann::json& s) {
    ReadColor(s, "color", color_);
    if (auto it = s.find("alpha"); it != s.end())
        color_.a = it->get<float>();
}

void Image::Configure(const nlohmann::json& s) {
    Graphic::Configure(s);
    ReadValue(s, "sprite", sprite_);
    ReadValue(s, "frame", frame_);
    ReadValue(s, "preserveAspect", preserveAspect_);
    ReadValue(s, "catchTaps", catchesTaps_);
    if (auto it = s.find("sheet"); it != s.end()) {
        // At least one column and row, since Draw divides by both. A "sheet" array with fewer than
        // two entries makes at() throw.
        columns_ = std::max(1, it->at(0).get<int>());
        rows_ = std::max(1, it->at(1).get<int>());
    }
}

void Image::Draw(DrawContext& ctx) const {
    Color tint = color_;
    tint.a *= ctx.opacity;
    if (tint.a <= 0.0f)
        return;
    if (sprite_.empty()) {
        ctx.renderer.FillRect(ctx.rect, tint);
        return;
    }
    std::optional<Rect> source;
    if (columns_ > 1 || rows_ > 1) {
        // An out-of-range frame shows the first or last one. Frames count along the rows: in a
        // sheet of 4 columns and 2 rows, frame 5 is column 1, row 1, giving the source {0.25, 0.5,
        // 0.25, 0.5} in fractions of the sprite.
        int frame = std::clamp(frame_, 0, columns_ * rows_ - 1);
        float fw = 1.0f / static_cast<float>(columns_), fh = 1.0f / static_cast<float>(rows_);
        source = Rect{static_cast<float>(frame % columns_) * fw,
                      static_cast<float>(frame / columns_) * fh, fw, fh};
    }
    Rect dst = ctx.rect;
    if (preserveAspect_) {
        if (auto size = ctx.renderer.SpriteSize(sprite_); size && size->x > 0 && size->y > 0) {
            // The size of one frame, not of the whole sheet, sets the proportions. A 200x100
            // picture in a 100x100 box gets k = 0.5 and is drawn 100x50, centred.
            float sw = size->x * (source ? source->w : 1.0f);
            float sh = size->y * (source ? source->h : 1.0f);
            float k = std::min(dst.w / sw, dst.h / sh);
            Vec2 c = dst.Center();
            dst = {c.x - sw * k / 2, c.y - sh * k / 2, sw * k, sh * k};
        }
    }
    // When the sprite cannot be drawn, the tint fills the same rectangle.
    if (!ctx.renderer.DrawSprite(sprite_, dst, tint, source))
        ctx.renderer.FillRect(dst, tint);
}

HAlign ParseHAlign(const std::string& name) {
    if (name == "left")
        return HAlign::Left;
    if (name == "center")
        return HAlign::Center;
    if (name == "right")
        return HAlign::Right;
    throw std::invalid_argument("unknown alignment \"" + name + "\"");
}

VAlign ParseVAlign(const std::string& name) {
    if (name == "top")
        return VAlign::Top;
    if (name == "middle")
        return VAlign::Middle;
    if (name == "bottom")
        return VAlign::Bottom;
    throw std::invalid_argument("unknown vertical alignment \"" + name + "\"");
}

void Text::Configure(const nlohmann::json& s) {
    Graphic::Configure(s);
    ReadValue(s, "text", text_);
    ReadValue(s, "size", style_.size);
    ReadValue(s, "wrap", style_.wrap);
    ReadValue(s, "bold", style_.bold);
    // Without this key minSize_ stays empty and MinSize() follows the style's size.
    if (auto it = s.find("minSize"); it != s.end())
        minSize_ = it->get<float>();
    if (auto it = s.find("align"); it != s.end())
        style_.hAlign = ParseHAlign(it->get<std::string>());
    if (auto it = s.find("valign"); it != s.end())
        style_.vAlign = ParseVAlign(it->get<std::string>());
}

void Text::Draw(DrawContext& ctx) const {
    if (text_.empty())
        return;
    TextStyle style = style_;
    style.color = color_;
    style.color.a *= ctx.opacity;
    style.size *= ctx.scale;
    if (style.color.a <= 0.0f || style.size < 1.0f)
        return;
    const Vec2 box{ctx.rect.w, ctx.rect.h};
    const float pixels = ctx.renderer.PixelsPerUnit();
    // Fitting measures the text repeatedly, so the result is reused between frames. The size
    // compared is the scaled one, so a new ctx.scale also leads to a new fit.
    if (fit_.renderer != &ctx.renderer || fit_.pixelsPerUnit != pixels || fit_.text != text_ ||
        fit_.box.x != box.x || fit_.box.y != box.y || fit_.size != style.size) {
        fit_ = {&ctx.renderer, pixels,
                text_,         box,
                style.size,    FitText(ctx.renderer, text_, box, style, MinSize() * ctx.scale)};
    }
    // Replaced only after the comparison above: the cache is keyed by the requested size, not the
    // fitted one.
    style.size = fit_.fit.size;
    style.wrap = fit_.fit.wrap;
    ctx.renderer.DrawText(text_, ctx.rect, style);
}

void Button::Configure(const nlohmann::json& s) {
    ReadValue(s, "interactable", interactable_);
    ReadValue(s, "clickSound", clickSound_);
}

void Button::Click() {
    // A button that is disabled or inactive neither plays its sound nor raises onClick.
    if (!interactable_ || !IsActiveAndEnabled())
        return;
    // The sound needs a Runtime; the click event is raised without one too.
    if (!clickSound_.empty() && Runtime::Exists())
        Runtime::Current().GetAudio().PlayOneShot(clickSound_);
    onClick.Raise();
}

// One overlay at most: the veil of a disabled button wins over the pressed shade, and that over
// the hover glow.
void Button::Draw(DrawContext& ctx) const {
    if (!interactable_)
        ctx.renderer.FillRect(ctx.rect, {1, 1, 1, 0.45f * ctx.opacity});
    else if (pressed_)
        ctx.renderer.FillRect(ctx.rect, {0, 0, 0, 0.25f * ctx.opacity});
    else if (Runtime::Exists() && Runtime::Current().GetInput().Hovered() == &Object())
        DrawHover(ctx);
}

void Button::DrawHover(DrawContext& ctx) const {
    // The button's own picture lit up, so the glow keeps its shape.
    const Image* image = Object().GetComponent<Image>();
    if (!image || image->Sprite().empty()) {
        ctx.renderer.FillRect(ctx.rect, {1, 1, 1, 0.12f * ctx.opacity});
        return;
    }
    // Additive drawing brightens what is already there by a dim copy of the sprite. The mode must
    // be switched off again, or later drawing would be additive as well.
    ctx.renderer.SetAdditive(true);
    ctx.renderer.DrawSprite(image->Sprite(), ctx.rect, {0.14f, 0.14f, 0.14f, ctx.opacity});
    ctx.renderer.SetAdditive(false);
}

void Toggle::Configure(const nlohmann::json& s) {
    ReadValue(s, "isOn", on_);
    ReadValue(s, "group", group_);
    ReadValue(s, "checkmark", checkmark_);
    ReadValue(s, "interactable", interactable_);
}

// Switching on turns off the other members of the group found under the parent. Those nested calls
// pass false and so skip the group branch, which ends the recursion after one level. Listeners
// hear the others go off before this one goes on.
void Toggle::SetIsOn(bool on, bool notify) {
    if (on_ == on)
        return;
    // Set before any event is raised, so handlers of the other toggles already see this one as on.
    on_ = on;
    if (on && !group_.empty() && Object().Parent()) {
        std::vector<Toggle*> members;
        Object().Parent()->GetComponentsInChildren(members);
        for (Toggle* t : members)
            if (t != this && t->group_ == group_)
                t->SetIsOn(false, notify);
    }
    ShowState();
    if (notify)
        onValueChanged.Raise(on_);
}

// Only taps are held back for a group: SetIsOn(false) from code can still leave it with none on.
void Toggle::OnTap(const PointerEvent&) {
    if (!interactable_)
        return;
    if (on_ && !group_.empty())
        return;  // a radio button stays on
    SetIsOn(!on_);
}

void Toggle::ShowState() {
    // A toggle without such a child simply shows no mark.
    if (SceneObject* mark = Object().FindChild(checkmark_))
        mark->SetActive(on_);
}

void Toggle::Draw(DrawContext& ctx) const {
    if (!interactable_)
        ctx.renderer.FillRect(ctx.rect, {1, 1, 1, 0.45f * ctx.opacity});
}

void ProgressBar::SetValue(float v) {
    // Keeps the filled part within the bar's rectangle when drawn.
    value_ = std::clamp(v, 0.0f, 1.0f);
}

void ProgressBar::Configure(const nlohmann::json& s) {
    // Starts from the present value, so a missing key changes nothing, and goes through SetValue
    // to be clamped: 1.5 becomes 1.
    float v = value_;
    ReadValue(s, "value", v);
    SetValue(v);
    ReadColor(s, "background", background_);
    ReadColor(s, "fill", fill_);
    ReadValue(s, "fillSprite", fillSprite_);
    ReadValue(s, "reverse", reverse_);
}

void ProgressBar::Draw(DrawContext& ctx) const {
    Color bg = background_, fill = fill_;
    bg.a *= ctx.opacity;
    fill.a *= ctx.opacity;
    ctx.renderer.FillRect(ctx.rect, bg);
    Rect part = ctx.rect;
    part.w *= value_;
    // Moves the part to the right edge: a bar at x 10, 200 wide and a quarter full, is filled from
    // 160 to 210.
    if (reverse_)
        part.x = ctx.rect.x + ctx.rect.w - part.w;
    if (part.w <= 0.0f)
        return;
    // The sprite is stretched over the filled part, not cut off at it; a plain fill stands in when
    // it is absent or cannot be drawn.
    if (fillSprite_.empty() || !ctx.renderer.DrawSprite(fillSprite_, part, fill))
        ctx.renderer.FillRect(part, fill);
}

}  // namespace engine
