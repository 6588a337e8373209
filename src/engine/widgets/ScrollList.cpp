/*
 * Turns a scroll position between 0 and 1 into an offset of the content object and back. Drags
 * reach ScrollBy, which converts a distance into a fraction of the overflow and goes through
 * SetNormalizedPosition, where the content is moved and onScroll raised. The position is not
 * stored here but read from the content each time.
 */
#include "engine/widgets/ScrollList.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/scene/JsonValues.h"
#include "engine/scene/SceneObject.h"

namespace engine {

void ScrollList::Configure(const nlohmann::json& s) {
    ReadValue(s, "horizontal", horizontal_);
}

SceneObject* ScrollList::Content() const {
    auto& children = Object().Children();
    return children.empty() ? nullptr : children.front().get();
}

float ScrollList::Overflow() const {
    SceneObject* content = Content();
    if (!content)
        return 0.0f;
    // Content sizes are in the view's units: stretched along the cross axis, fixed along the
    // scrolling one.
    Rect view{0, 0, 1000, 1000};  // any parent works: only the size difference counts
    Rect self = Object().Transform().Resolve(view);
    Rect inner = content->Transform().Resolve({0, 0, self.w, self.h});
    // Content 900 long in a view of 600 gives 300; content shorter than the view gives 0.
    return std::max(0.0f, horizontal_ ? inner.w - self.w : inner.h - self.h);
}

float ScrollList::NormalizedPosition() const {
    SceneObject* content = Content();
    float overflow = Overflow();
    if (!content || overflow <= 0.0f)
        return 0.0f;
    // The content moves to negative offsets as the list scrolls on, hence the sign.
    float p = horizontal_ ? -content->Position().x : -content->Position().y;
    return std::clamp(p / overflow, 0.0f, 1.0f);
}

void ScrollList::SetNormalizedPosition(float t) {
    SceneObject* content = Content();
    if (!content)
        return;
    float offset = -std::clamp(t, 0.0f, 1.0f) * Overflow();
    Vec2 pos = content->Position();
    if (horizontal_)
        pos.x = offset;
    else
        pos.y = offset;
    content->SetPosition(pos);
    onScroll.Raise(NormalizedPosition());
}

void ScrollList::ScrollBy(float delta) {
    float overflow = Overflow();
    // Avoids dividing by zero below.
    if (overflow <= 0.0f)
        return;
    // With an overflow of 300 at position 0.5, a delta of -30 leads to 0.6.
    SetNormalizedPosition(NormalizedPosition() - delta / overflow);
}

void ScrollList::OnDrag(const PointerEvent& e) {
    ScrollBy(horizontal_ ? e.delta.x : e.delta.y);
}

}  // namespace engine
