#pragma once

namespace ui {

// Registers the presentation's component types under their names so scene files can use
// them: "LocalizationService", "LocalizedText", "LocalizedImage".
void RegisterUiComponents();

}  // namespace ui
