#pragma once

namespace server::progress {

// The points an online result adds to the score of its rule set: the designers' scoreForWin,
// scoreForDraw and scoreForDefeat.
struct ScorePoints {
    int win = 2;
    int draw = 1;
    int defeat = 0;
};

}  // namespace server::progress
