#pragma once

namespace ui {

// The languages the game ships texts for. `SystemLanguage` stands for a device language the
// game has no texts of; it reads the English file.
enum class LocalizationLanguages {
    SystemLanguage = 0,
    German = 1,
    English = 2,
    French = 3,
    Spanish = 4,
    Portuguese = 5,
    Italian = 6,
};

}  // namespace ui
