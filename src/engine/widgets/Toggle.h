#pragma once

#include <string>

#include "engine/Event.h"
#include "engine/scene/Component.h"

namespace engine {

// An on/off switch. Its "checkmark" child is shown while on. Toggles with the same group under
// the same parent behave as radio buttons: switching one on switches the others off, and the
// one that is on stays on when tapped.
class Toggle : public Component {
  public:
    Event<bool> onValueChanged;

    bool IsOn() const { return on_; }
    // Raises onValueChanged when the value changes and notify is set.
    void SetIsOn(bool on, bool notify = true);
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool on) { interactable_ = on; }

    void Configure(const nlohmann::json& settings) override;
    void Start() override { ShowState(); }
    bool HandlesTaps() const override { return true; }
    void OnTap(const PointerEvent&) override;
    void Draw(DrawContext& ctx) const override;

  private:
    void ShowState();
    bool on_ = false;
    bool interactable_ = true;
    std::string group_;
    std::string checkmark_ = "Checkmark";
};

}  // namespace engine
