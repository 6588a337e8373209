#pragma once

#include <string>

// Localization keys of the generic popups, set where a caller names its dialog's texts.
namespace ui::LocaKeys {

struct PopupKeys {
    std::string Title;
    std::string Message;
    std::string Button;
};

struct PopupTwoKeys {
    std::string Title;
    std::string Message;
    std::string YesButton;
    std::string NoButton;
};

}  // namespace ui::LocaKeys
