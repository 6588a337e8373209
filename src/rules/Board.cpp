/*
 * Sets up the opening board, with men on the dark squares of the three rows at each end and rows 4
 * and 5 empty.
 */
#include "rules/Board.h"

namespace rules {

Board Board::Initial() {
    Board board;
    for (int32_t y = 1; y <= 8; ++y) {
        if (y > 3 && y < 6)
            continue;
        const Players owner = y <= 3 ? Players::Player2 : Players::Player1;
        for (int32_t x = 1; x <= 8; ++x) {
            if ((x + y) % 2 == 0)
                board.Set({x, y, owner, Promotions::Normal, Specials::None});
        }
    }
    return board;
}

}  // namespace rules
