#pragma once

namespace ui {

// Registers the presentation's component types under their names so scene files can use
// them: "LocalizationService", "LocalizedText", "LocalizedImage", the popup manager and the
// components of the popups, "SoundController" and "SoundTriggerManager".
void RegisterUiComponents();

}  // namespace ui
