#pragma once

namespace settings {

// One evaluation profile of the computer opponent, tuned by the designers.
struct AIConfig {
    double MAN = 5.0;
    double KING = 7.75;
    double BACKROW = 4.0;
    double MIDDLE = 2.5;
    double MIDDLE_OUTER = 0.5;
    double LOST = -3.0;
    double PROTECTED = 3.0;
    bool EnableRandomChoices = false;
    float FullRandomFactor = 20.0f;
    float RandomScoreDiff = 2.5f;
};

}  // namespace settings
