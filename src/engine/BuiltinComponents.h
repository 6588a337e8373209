#pragma once

namespace engine {

// Registers the engine's own component types under their names: "Image", "Text", "Button",
// "Toggle", "InputField", "ScrollList", "Carousel", "ProgressBar", "Animator", "Popup",
// "HidePopupOnTap", "UiEventSwitch", "DontDestroyComponent".
void RegisterBuiltinComponents();

}  // namespace engine
