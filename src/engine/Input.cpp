/*
 * Turns queued pointer, key, text and file-drop events into calls on scene components. Dispatch
 * empties the queue in order; pointer events go to the topmost blocking object under the pointer,
 * found by walking the draw order backwards. A press ends as a tap or turns into a drag, and the
 * fields for the pressed object, drag target and last position carry it from one event to the
 * next. Objects are kept as Ref handles because a handler may destroy them.
 */
#include "engine/Input.h"

#include <cmath>

#include "engine/Log.h"
#include "engine/render/DrawOrder.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"

namespace engine {
namespace {

bool TakesTaps(const SceneObject& o) {
    for (auto& c : o.Components())
        if (c->Enabled() && c->HandlesTaps())
            return true;
    return false;
}

// Wider than taking taps: an object may stop the pointer without reacting to it. Drag handlers
// count too, so a drag can start on a spot of a list where nothing else is.
bool BlocksTaps(const SceneObject& o) {
    for (auto& c : o.Components())
        if (c->Enabled() && (c->BlocksTaps() || c->HandlesDrag()))
            return true;
    return false;
}

// The nearest object, from this one upwards, that handles drags; so pressing a button inside a
// list can still drag the list.
SceneObject* DragHandler(SceneObject* o) {
    for (; o; o = o->Parent())
        for (auto& c : o->Components())
            if (c->Enabled() && c->HandlesDrag())
                return o;
    return nullptr;
}

// Calls f on each enabled component. Enabled is checked just before each call, so a handler can
// switch off a later one. A standard exception is logged and the remaining components still get
// their turn.
template <typename F>
void ForEachEnabled(SceneObject& o, F f) {
    // Index loop: a handler may add components.
    for (std::size_t i = 0; i < o.Components().size(); ++i) {
        Component& c = *o.Components()[i];
        if (!c.Enabled())
            continue;
        try {
            f(c);
        } catch (const std::exception& ex) {
            Log::Error(std::string("Exception in input handler of ") + o.Name() + ": " + ex.what());
        }
    }
}

}  // namespace

SceneObject* Input::HitTest(const SceneManager& scenes, Vec2 p) const {
    auto items = BuildDrawOrder(scenes);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        // The clip test keeps parts cut off by a clipping area from being hit although their
        // rectangle contains the point.
        if (!it->rect.Contains(p) || (it->clip && !it->clip->Contains(p)))
            continue;
        if (BlocksTaps(*it->object))
            return it->object;
    }
    return nullptr;
}

// Taps an object directly at its centre, without a hit test, so one covered by another can be
// tapped too. False means that it was inactive, being destroyed or had no enabled tap handler.
bool Input::Tap(SceneObject& object) {
    if (!object.ActiveInHierarchy() || object.Destroying() || !TakesTaps(object))
        return false;
    Deliver(object, WorldRect(object).Center());
    return true;
}

void Input::Deliver(SceneObject& target, Vec2 p) {
    // Taken before the handlers run: tapped is raised only if the object still exists afterwards.
    Ref<SceneObject> ref = target.Handle();
    PointerEvent ev{p, {}};
    ForEachEnabled(target, [&](Component& c) {
        if (c.HandlesTaps())
            c.OnTap(ev);
    });
    if (SceneObject* t = ref.Get())
        tapped.Raise(*t);
}

void Input::SetFocus(Component* c) {
    if (focus_.Get() == c)
        return;
    auto* old = dynamic_cast<InputField*>(focus_.Get());
    // Changed before the old field is blurred, so code run by Blur already sees the new focus.
    focus_ = c ? c->Handle() : Ref<Component>();
    if (old)
        old->Blur();
    textInputWanted.Raise(c != nullptr);
}

bool Input::HoverClickable() const {
    // The object may have changed since the last pointer event, so its state is checked again
    // here.
    SceneObject* o = Hovered();
    if (!o || !o->ActiveInHierarchy())
        return false;
    for (auto& c : o->Components())
        if (c->Enabled() && c->HandlesTaps() && c->Clickable())
            return true;
    return false;
}

void Input::UpdateHover(const SceneManager& scenes, Vec2 p) {
    SceneObject* hit = HitTest(scenes, p);
    // A topmost object that blocks but takes no taps leaves the hover empty; what lies beneath it
    // is not considered.
    hovered_ = hit && TakesTaps(*hit) ? hit->Handle() : Ref<SceneObject>();
}

// Fullscreen is the one key that gets past a focused field. Listeners of keyPressed run before
// Escape looks for its button.
void Input::OnKey(const SceneManager& scenes, Key key) {
    // A field being typed in takes its keys (Escape leaves it) before anything else sees them.
    if (auto* field = dynamic_cast<InputField*>(Focus()); field && key != Key::Fullscreen) {
        field->KeyPress(key);
        return;
    }
    keyPressed.Raise(key);
    if (key == Key::Escape)
        PressEscapeButton(scenes);
}

void Input::PressEscapeButton(const SceneManager& scenes) {
    // The topmost one: an open popup's cancel comes before its screen's back button.
    auto items = BuildDrawOrder(scenes);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        SceneObject& o = *it->object;
        auto* marker = o.GetComponent<EscapeKey>();
        // An unusable candidate is passed over and the search goes on below it; at most one object
        // is tapped per key press.
        if (!marker || !marker->IsActiveAndEnabled() || o.Destroying() || !TakesTaps(o))
            continue;
        if (auto* button = o.GetComponent<Button>(); button && !button->Interactable())
            continue;
        Log::Info("[Input] Escape: " + o.Name());
        Deliver(o, it->rect.Center());
        return;
    }
}

// Each item is taken off the queue before it is handled, and the loop runs until the queue is
// empty, so events queued by a handler are dealt with in the same call.
void Input::Dispatch(const SceneManager& scenes) {
    while (!queue_.empty()) {
        Item item = std::move(queue_.front());
        queue_.pop_front();
        switch (item.kind) {
            case Kind::Down: {
                SceneObject* hit = HitTest(scenes, item.p);
                // No hover while the pointer is down; the release works it out again.
                hovered_.Reset();
                pressed_ = hit ? hit->Handle() : Ref<SceneObject>();
                SceneObject* drag = DragHandler(hit);
                dragTarget_ = drag ? drag->Handle() : Ref<SceneObject>();
                pressAt_ = last_ = item.p;
                dragging_ = false;
                // Pressing anything but the focused component's own object ends the focus. This
                // comes before OnPointerDown so that a newly pressed field can take it.
                if (Focus() && (!hit || hit != &Focus()->Object()))
                    SetFocus(nullptr);
                if (hit)
                    ForEachEnabled(*hit, [&](Component& c) { c.OnPointerDown({item.p, {}}); });
                break;
            }
            case Kind::Move: {
                Vec2 delta = item.p - last_;
                last_ = item.p;
                if (!pressed_ && !dragTarget_) {
                    UpdateHover(scenes, item.p);
                    break;
                }
                Vec2 moved = item.p - pressAt_;
                // Pressed at (10,10) and now at (13,14), the pointer has moved by (3,4), a
                // distance of 5; the drag starts only if that is more than kDragThreshold. Smaller
                // movements leave the press a possible tap.
                if (!dragging_ && dragTarget_ && std::hypot(moved.x, moved.y) > kDragThreshold) {
                    dragging_ = true;
                    // The pressed object is told that the pointer has left it and is then
                    // forgotten, so the release cannot count as a tap.
                    if (SceneObject* p = pressed_.Get())
                        ForEachEnabled(*p, [&](Component& c) { c.OnPointerUp({item.p, {}}); });
                    pressed_.Reset();
                    // The movement so far counts as the first step of the drag.
                    ForEachEnabled(*dragTarget_, [&](Component& c) {
                        if (!c.HandlesDrag())
                            return;
                        c.OnBeginDrag({item.p, moved});
                        c.OnDrag({item.p, moved});
                    });
                } else if (dragging_ && dragTarget_) {
                    // Later steps pass only the change since the last event: going on from (13,14)
                    // to (15,14) gives (2,0).
                    ForEachEnabled(*dragTarget_, [&](Component& c) {
                        if (c.HandlesDrag())
                            c.OnDrag({item.p, delta});
                    });
                }
                break;
            }
            case Kind::Up: {
                if (dragging_) {
                    if (SceneObject* d = dragTarget_.Get())
                        ForEachEnabled(*d, [&](Component& c) {
                            if (c.HandlesDrag())
                                c.OnEndDrag({item.p, item.p - last_});
                        });
                } else if (SceneObject* p = pressed_.Get()) {
                    // This handler may destroy or hide the object, hence pressed_ is read again
                    // and its state checked before the tap.
                    ForEachEnabled(*p, [&](Component& c) { c.OnPointerUp({item.p, {}}); });
                    // Still over the same object: a tap.
                    if ((p = pressed_.Get()) && p->ActiveInHierarchy() &&
                        HitTest(scenes, item.p) == p && TakesTaps(*p))
                        Deliver(*p, item.p);
                }
                pressed_.Reset();
                dragTarget_.Reset();
                dragging_ = false;
                UpdateHover(scenes, item.p);
                break;
            }
            case Kind::Scroll: {
                SceneObject* drag = DragHandler(HitTest(scenes, item.p));
                if (drag)
                    ForEachEnabled(*drag, [&](Component& c) {
                        if (c.HandlesDrag()) {
                            // The wheel is replayed as a complete drag, so components need no
                            // scroll code of their own: an amount of 30 gives a begin with no
                            // movement, one step of (0,30) and an end. The fields of a drag in
                            // progress are not touched.
                            c.OnBeginDrag({item.p, {}});
                            c.OnDrag({item.p, {0, item.amount}});
                            c.OnEndDrag({item.p, {}});
                        }
                    });
                break;
            }
            case Kind::Text:
                // Text typed while no input field has the focus is dropped.
                if (auto* field = dynamic_cast<InputField*>(Focus()))
                    field->Insert(item.text);
                break;
            case Kind::Key:
                OnKey(scenes, item.key);
                break;
            case Kind::Drop:
                fileDropped.Raise(item.text);
                break;
        }
    }
}

}  // namespace engine
