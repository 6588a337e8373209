#pragma once

namespace server::progress {

// What a recorded result is worth: the points an online win, draw and defeat add to the score of
// its rule set (the designers' scoreForWin, scoreForDraw, scoreForDefeat), and how long a
// matchmaking ticket must have waited in vain to be good for one result against the online bot
// (the game's tickets wait 30 s).
struct ScoreRules {
    int win = 2;
    int draw = 1;
    int defeat = 0;
    int botTicketSeconds = 30;
};

}  // namespace server::progress
