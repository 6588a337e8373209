#pragma once

#include <string>

namespace ui {

// Where players reach the team: read from "Settings/Contact" so that a deployment sets its own
// addresses without a new build.
struct ContactSettings {
    std::string supportMail;  // "supportMail"; empty when the file names none

    // The settings of the assets folder; empty fields (logged) when the file is missing or
    // broken.
    static ContactSettings Load();
};

}  // namespace ui
