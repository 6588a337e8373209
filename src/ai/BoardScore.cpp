/*
 * Rates a position for one player as a weighted sum of counts over that player's tokens. One pass
 * over the board sorts each token by rank, placement and exposure, and the profile's weights then
 * turn the counts into the score. Opposing tokens matter only through what they threaten or block.
 */
#include "ai/AIController.h"
#include "rules/RuleSet.h"

namespace ai {

using rules::Board;
using rules::Players;

double AIController::CalculateBoardScore(const Board& BoardData, Players TargetPlayer,
                                         int32_t NextKillerTargetsCount,
                                         const settings::AIConfig& profile) {
    const int32_t centreEnd = rules::RulesData::Instance().Active().kingRange;
    const int32_t edgeLine = TargetPlayer == Players::Player1 ? 8 : 1;
    const uint64_t own = BoardData.Of(TargetPlayer);
    const uint64_t occupied = BoardData.Tokens();
    const uint64_t kingSquares = BoardData.Kings();
    int men = 0, kings = 0, edge = 0, centre = 0, outer = 0, threatened = 0, covered = 0;

    for (int32_t x = 1; x <= 8; ++x) {
        for (int32_t y = 1; y <= 8; ++y) {
            if (!(own & Board::Mask(x, y)))
                continue;
            if (kingSquares & Board::Mask(x, y)) {
                ++kings;
            } else {
                ++men;
            }
            if (x == edgeLine)
                ++edge;
            if (x == 4 || x == 5) {
                // With a kingRange of 7, y 3 to 6 is centre and 1, 2, 7 and 8 are outer; with 3 or
                // less no square is centre.
                if (y >= 3 && y < centreEnd) {
                    ++centre;
                } else {
                    ++outer;
                }
            }

            // Sides covered by the edge or an own token, and whether an opponent can jump it:
            // an adjacent opponent, or an opponent king with open squares between, with an empty
            // square behind it.
            int blocked = 0;
            bool threat = false;
            for (const auto& offset : rules::Offsets) {
                const int32_t dx = offset[0];
                const int32_t dy = offset[1];
                for (int32_t s = 1; s <= 8; ++s) {
                    const int32_t nx = x + s * dx;
                    const int32_t ny = y + s * dy;
                    if (!Board::OnBoard(nx, ny)) {
                        if (s == 1)
                            ++blocked;
                        break;
                    }
                    const uint64_t square = Board::Mask(nx, ny);
                    if (!(occupied & square))
                        continue;
                    if (own & square) {
                        if (s == 1)
                            ++blocked;
                        break;
                    }
                    // A man further off does not threaten the token, and the direction does not
                    // count as blocked either.
                    if (s > 1 && !(kingSquares & square))
                        break;
                    const int32_t bx = x - dx;
                    const int32_t by = y - dy;
                    // For a token at (4, 4) and an opponent at (5, 5), the square behind is (3,
                    // 3). Empty, it allows the jump; occupied or off the board, it counts as
                    // cover.
                    if (!Board::OnBoard(bx, by) || (occupied & Board::Mask(bx, by))) {
                        ++blocked;
                    } else {
                        threat = true;
                    }
                    break;
                }
                // One threat is enough, so the directions not yet looked at add nothing to
                // blocked.
                if (threat)
                    break;
            }
            if (threat)
                ++threatened;
            if (blocked >= 3)
                ++covered;
        }
    }

    // A non-zero count from the caller wins: 2 against 3 threatened gives 2, while 0 gives 3.
    const int lost = NextKillerTargetsCount != 0 ? NextKillerTargetsCount : threatened;
    const double score = profile.MAN * men + profile.KING * kings + profile.BACKROW * edge +
                         profile.MIDDLE * centre + profile.MIDDLE_OUTER * outer +
                         profile.LOST * lost + profile.PROTECTED * covered;
    // A total of -3 becomes 1.0, because the search reads zero as unscored and -1000 as a game won
    // by Player2.
    return score <= 0.0 ? 1.0 : score;
}

}  // namespace ai
