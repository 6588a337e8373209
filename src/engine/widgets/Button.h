#pragma once

#include <string>

#include "engine/Event.h"
#include "engine/scene/Component.h"

namespace engine {

// A tap target with a click list. It looks pressed while held and greyed when not
// interactable; taps on a button that is not interactable do nothing.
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
    void OnTap(const PointerEvent&) override { Click(); }
    void OnPointerDown(const PointerEvent&) override { pressed_ = interactable_; }
    void OnPointerUp(const PointerEvent&) override { pressed_ = false; }
    void OnDisable() override { pressed_ = false; }
    void Draw(DrawContext& ctx) const override;

  private:
    bool interactable_ = true;
    bool pressed_ = false;
    std::string clickSound_;
};

}  // namespace engine
