#pragma once

#include <string>

#include "engine/Event.h"
#include "engine/scene/Component.h"

namespace engine {

// A tap target with a click list. It lights up under the mouse, looks pressed while held and
// greyed when not interactable; taps on a button that is not interactable do nothing.
class Button : public Component {
  public:
    Event<> onClick;

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool on) { interactable_ = on; }
    bool Pressed() const { return pressed_; }

    // Taps it as the player would.
    void Click();

    void Configure(const nlohmann::json& settings) override;
    bool HandlesTaps() const override { return true; }
    bool Clickable() const override { return interactable_; }
    void OnTap(const PointerEvent&) override { Click(); }
    void OnPointerDown(const PointerEvent&) override { pressed_ = interactable_; }
    void OnPointerUp(const PointerEvent&) override { pressed_ = false; }
    void OnDisable() override { pressed_ = false; }
    void Draw(DrawContext& ctx) const override;

  private:
    void DrawHover(DrawContext& ctx) const;

    bool interactable_ = true;
    bool pressed_ = false;
    std::string clickSound_;
};

// Marks the object that the Escape key taps: a screen's back button, a popup's cancel. The
// topmost one drawn is tapped.
class EscapeKey : public Component {};

}  // namespace engine
