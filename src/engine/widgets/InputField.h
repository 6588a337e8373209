#pragma once

#include <string>

#include "engine/Event.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Component.h"

namespace engine {

enum class Key;

// A one-line text entry: a tap focuses it and starts the platform's text input; Enter or a tap
// elsewhere ends the edit.
class InputField : public Component {
  public:
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& Value() const { return text_; }
    void SetText(std::string text);
    bool Focused() const;
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool on) { interactable_ = on; }

    void Insert(const std::string& utf8);
    void KeyPress(Key key);
    void Blur();

    void Configure(const nlohmann::json& settings) override;
    bool HandlesTaps() const override { return true; }
    void OnTap(const PointerEvent&) override;
    void OnDisable() override;
    void Draw(DrawContext& ctx) const override;

  private:
    std::string text_;
    std::string placeholder_;
    std::size_t limit_ = 0;  // 0: no limit
    TextStyle style_;
    Color placeholderColor_{0.5f, 0.5f, 0.5f, 1.0f};
    bool interactable_ = true;
    bool editing_ = false;
    bool password_ = false;  // drawn as dots
};

}  // namespace engine
