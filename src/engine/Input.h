#pragma once

#include <deque>
#include <string>

#include "engine/Event.h"
#include "engine/scene/Geometry.h"
#include "engine/scene/Ref.h"

namespace engine {

class SceneManager;
class SceneObject;
class Component;

// Fullscreen: F11 or Alt+Enter, as the back end reads them.
enum class Key { Backspace, Enter, Escape, Left, Right, Home, End, Delete, Fullscreen, Undo };

// Pointer and keyboard input of the frame loop. Back ends queue events in canvas units; the
// runtime delivers them at the start of the next frame. A press and release without much
// movement is a tap on the topmost tap target under the pointer; movement turns it into a drag
// of the nearest dragging widget.
class Input {
  public:
    static constexpr float kDragThreshold = 24.0f;  // canvas units

    void PointerDown(Vec2 p) { queue_.push_back({Kind::Down, p, {}, {}}); }
    void PointerMove(Vec2 p) { queue_.push_back({Kind::Move, p, {}, {}}); }
    void PointerUp(Vec2 p) { queue_.push_back({Kind::Up, p, {}, {}}); }
    void Scroll(Vec2 p, float amount) { queue_.push_back({Kind::Scroll, p, {}, {}, amount}); }
    void TextInput(std::string utf8) { queue_.push_back({Kind::Text, {}, std::move(utf8), {}}); }
    void KeyPress(Key key) { queue_.push_back({Kind::Key, {}, {}, key}); }
    // A file dropped on the window (its path).
    void FileDrop(std::string path) { queue_.push_back({Kind::Drop, {}, std::move(path), {}}); }

    // Delivers a tap straight to the object, as if it had been tapped (the script's
    // "tap object"). False when the object is inactive or takes no taps.
    bool Tap(SceneObject& object);
    // The topmost object under the point that takes or blocks taps.
    SceneObject* HitTest(const SceneManager& scenes, Vec2 p) const;

    // Text input goes to this component (an input field) until it lets go.
    void SetFocus(Component* c);
    Component* Focus() const { return focus_.Get(); }

    void Dispatch(const SceneManager& scenes);

    // The object under the pointer while no button is held (what would be tapped), if any.
    SceneObject* Hovered() const { return hovered_.Get(); }
    // Whether the hovered object would do something when tapped (a pointer cursor).
    bool HoverClickable() const;

    // Raised for every tap delivered, with the object tapped.
    Event<SceneObject&> tapped;
    // Keys no input field took. Escape then taps the topmost button marked for it.
    Event<Key> keyPressed;
    // The back end starts or stops the platform's text input with these.
    Event<bool> textInputWanted;
    // Raised for every file dropped on the window, with its path.
    Event<const std::string&> fileDropped;

  private:
    enum class Kind { Down, Move, Up, Scroll, Text, Key, Drop };
    struct Item {
        Kind kind;
        Vec2 p;
        std::string text;
        Key key{};
        float amount = 0.0f;
    };
    void Deliver(SceneObject& target, Vec2 p);
    void OnKey(const SceneManager& scenes, Key key);
    void PressEscapeButton(const SceneManager& scenes);
    void UpdateHover(const SceneManager& scenes, Vec2 p);

    std::deque<Item> queue_;
    Ref<SceneObject> pressed_;
    Ref<SceneObject> dragTarget_;
    Ref<SceneObject> hovered_;
    Vec2 pressAt_;
    Vec2 last_;
    bool dragging_ = false;
    Ref<Component> focus_;
};

}  // namespace engine
