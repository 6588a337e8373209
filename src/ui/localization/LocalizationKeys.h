#pragma once

namespace ui {

// Keys of texts the code shows by name.
struct LocalizationKeys {
    static constexpr const char* LOCA_UPDATE_AVAILABLE_TEXT = "pop_txt_updateavailable";
    static constexpr const char* LOCA_UPDATE_AVAILABLE_TITLE = "pop_titel_updateavailable";
    static constexpr const char* LOCA_MULTIPLAYER_BUTTON_TEXT = "btn_multiplayer";
};

}  // namespace ui
